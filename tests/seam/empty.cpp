// Keeps the stand-in library non-empty while it has no other file.
