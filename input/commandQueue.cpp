/*
 * Builds command queues as singly linked lists behind a head node that carries no command. Each
 * push function appends a command, then reads its variadic values into an argument list in call
 * order. Tail pointers make both kinds of append constant time, and clear empties a queue while
 * keeping its head.
 */
#include "input/commandQueue.h"

#include <cstdarg>

CommandQueue* inputQueue = nullptr;
CommandQueue* actionQueue = nullptr;

CommandQueue* newCommandQueue() {
  CommandQueue* queue = new Command;
  queue->args = nullptr;
  queue->next = nullptr;
  // An empty queue's tail is its head, so the first append needs no special case.
  queue->tail = queue;
  queue->type = 0;
  return queue;
}

static Command* appendCommand(CommandQueue* queue, int32_t type) {
  Command* command = new Command;
  command->args = nullptr;
  command->tail = command;
  // Must link through the old tail before the tail moves on.
  queue->tail->next = command;
  command->type = type;
  queue->tail = command;
  command->next = nullptr;
  return command;
}

static CommandArg* appendArg(Command* command) {
  CommandArg* arg = new CommandArg;
  arg->floatValue = 0;
  arg->intValue = 0;
  arg->next = nullptr;
  arg->tail = arg;
  if (command->args == nullptr) {
    command->args = arg;
  } else {
    command->args->tail->next = arg;
    // Only the first argument's tail is kept current: after three arguments it names the third,
    // while the second's still names itself.
    command->args->tail = arg;
  }
  return arg;
}

void pushInts(CommandQueue* queue, int32_t type, int count, ...) {
  Command* command = appendCommand(queue, type);
  va_list values;
  va_start(values, count);
  for (int k = 0; k < count; ++k) appendArg(command)->intValue = va_arg(values, int);
  va_end(values);
}

void pushFloats(CommandQueue* queue, int32_t type, int count, ...) {
  Command* command = appendCommand(queue, type);
  va_list values;
  va_start(values, count);
  // Floats passed through an ellipsis arrive as double, so they must be read as double.
  for (int k = 0; k < count; ++k) appendArg(command)->floatValue = float(va_arg(values, double));
  va_end(values);
}

// Reads at most `count` letters of `format`, and stops at its terminating
// NUL: a count longer than the format must not read beyond the string, so
// whatever lies after the NUL adds no argument and takes no value.
void pushFormatted(CommandQueue* queue, int32_t type, const char* format, int count, ...) {
  Command* command = appendCommand(queue, type);
  va_list values;
  va_start(values, count);
  for (int k = 0; k < count && format[k] != '\0'; ++k) {
    if (format[k] == 'f') {
      appendArg(command)->floatValue = float(va_arg(values, double));
    } else if (format[k] == 'i') {
      appendArg(command)->intValue = va_arg(values, int);
    }
  }
  va_end(values);
}

void clear(CommandQueue* queue) {
  Command* command = queue->next;
  while (command != nullptr) {
    CommandArg* arg = command->args;
    while (arg != nullptr) {
      // Read the link before the node holding it is freed.
      CommandArg* nextArg = arg->next;
      delete arg;
      arg = nextArg;
    }
    Command* nextCommand = command->next;
    delete command;
    command = nextCommand;
  }
  queue->next = nullptr;
  // Without this reset the next append would write through a freed command.
  queue->tail = queue;
}
