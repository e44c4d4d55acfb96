// The j command.
#pragma once

// Asks for an offset and shows the page that holds it with the cursor on it.
void jump_command();
