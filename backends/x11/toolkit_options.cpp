// The toolkit's user options, fixed by the program instead of read from preference files.
//
// The toolkit reads its options (arrow-key focus, focus frames, text drag and drop, tooltips)
// from ~/.fltk and /etc/fltk the first time anything asks for one: a text field on a click, a
// dialog, drag and drop. When those files lack the options it writes them back, creating
// folders and, as root, changing the mode of /etc/fltk. The program writes nothing, so the
// options are set here and marked as read, and the preference code never runs.
//
// The option table and its flag are private to the toolkit's Fl class; an explicit
// instantiation may name private members, which is how the friend function below reaches
// them without changing the toolkit's headers.
#include "backends/x11/toolkit_options.h"

#include "backends/x11/toolkit_version.h"

#include <FL/Fl.H>

// From FLTK 1.4 on the public route is Fl_Preferences::file_access(Fl_Preferences::NONE) before
// the first Fl::option() call, then Fl::option() for each value.
QUILLARK_TOOLKIT_INTERNAL("The option table Fl::options_ in backends/x11/toolkit_options.cpp");

namespace {

using OptionTable = unsigned char[Fl::OPTION_LAST];

void SetOptions(unsigned char& read, OptionTable& options)
{
    options[Fl::OPTION_ARROW_FOCUS] = 0; // arrows in a field never leave it
    options[Fl::OPTION_VISIBLE_FOCUS] = 1;
    options[Fl::OPTION_DND_TEXT] = 0; // fields take no drops, so they drag no text either
    options[Fl::OPTION_SHOW_TOOLTIPS] = 1;
    options[Fl::OPTION_FNFC_USES_GTK] = 0;
    read = 1;
}

template <unsigned char* Read, OptionTable* Options> struct OptionStore {
    friend void PresetOptionStore() { SetOptions(*Read, *Options); }
};
void PresetOptionStore();
template struct OptionStore<&Fl::options_read_, &Fl::options_>;

} // namespace

void PresetToolkitOptions() { PresetOptionStore(); }
