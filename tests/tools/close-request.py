#!/usr/bin/python3
"""Sends a window the close request a window manager sends when the player
clicks its close box: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
import sys

from Xlib import X, display
from Xlib.protocol import event


def main():
    window_id = int(sys.argv[1])
    d = display.Display()
    window = d.create_resource_object("window", window_id)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    if delete not in (window.get_wm_protocols() or []):
        sys.exit("the window does not take WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    # A round trip, not just a flush: closing the connection right after a
    # flush lost the message about one time in four (seen on both SDL 1.2
    # libraries, which then never got the request).
    d.sync()
    d.close()


if __name__ == "__main__":
    main()
