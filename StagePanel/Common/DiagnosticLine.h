#pragma once
// One line to standard error in place of a message box or a debugger message,
// for libraries without a UI toolkit. Never blocks: when standard error cannot
// take the line at once, the line is dropped.

void WriteDiagnosticLine(const char* text);
