// Turning input commands into actions according to interactionMode.
#pragma once

struct Command;

void translateInput();
void translateWalk(const Command* command);
void translateEdit(const Command* command);
void translateObject(const Command* command);
