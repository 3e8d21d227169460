// The toolkit's user options, fixed by the program instead of read from preference files.
#pragma once

// Call before anything else of the toolkit runs.
void PresetToolkitOptions();
