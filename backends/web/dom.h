// The page as the web backend reaches it: the functions of page.js that make and change the DOM
// elements, and the targets of the page's events. Each element, box and timer is known to the
// page by its target's number; texts cross as UTF-8 bytes with their length.
#pragma once

#include <string>
#include <string_view>

extern "C" {
// Copies the bytes the page left for the last call that returned a length.
void qk_take(char* into);

int qk_program_path();
char32_t qk_lower(char32_t c);
void qk_title(const char* text, int length);
void qk_work_area(int* rect);
int qk_text_width(
    const char* font, int fontLength, int height, bool bold, const char* text, int length);
int qk_line_height(const char* font, int fontLength, int height);
void qk_running();
void qk_end();

void qk_remove(int id);
void qk_bounds(int id, int left, int top, int width, int height);
void qk_visible(int id, bool visible);
void qk_focus(int id);
bool qk_has_focus(int id);
void qk_attribute(int id, const char* name, int nameLength, const char* value, int valueLength);
void qk_text(int id, const char* text, int length);
void qk_font(int id, const char* name, int nameLength, int height, bool bold, int rgb);

void qk_window(int id);
void qk_window_client(int id, int width, int height, int rgb);
void qk_window_show(int id, bool shown);
bool qk_window_showing(int id);
bool qk_has_keyboard(int id);
void qk_client_bounds(int id, int* rect);

void qk_control(int id, int kind, const char* name, int nameLength);
void qk_field_limit(int id, int characters);
int qk_field_value(int id);
void qk_field_selection(int id, int* selection);
void qk_field_select(int id, int start, int end, bool backward);
void qk_field_replace(int id, int start, int end, const char* text, int length);
void qk_shape(int id, int rgb, bool circle, int left, int top, int width, int height);
void qk_button(
    int id, const int* face, const char* font, int fontLength, const char* caption, int length);
void qk_button_glyph(int id, const int* pixels, int width, int height);

void qk_box(int id, const int* layout, const char* font, int fontLength, const char* caption,
    int captionLength, const char* lines, const int* lengths, int count);
void qk_announce(const char* text, int length);

void qk_timer_start(int id, double milliseconds);
void qk_timer_stop(int id);
}

struct TColor;

namespace web {

// What the page reports (page.js sends these numbers).
enum Event {
    kFocusIn, // a control's element got the keyboard focus
    kFocusOut,
    kKey, // a key went down: a = the key (KeyStroke::Key) | its letter << 8, b = modifiers
    kInput, // the player edited a field
    kPaste, // a paste offers a = bytes of text, left for qk_take
    kClick, // a button was pressed
    kPushed, // a button is held down (a = 1) or let go (a = 0)
    kClose, // the window's close box
    kActivate, // the page got the keyboard back
    kDismiss, // the error box was dismissed
    kTimer,
};

// Something the page's events go to. Its number lives as long as it does.
class Target {
public:
    Target();
    virtual ~Target();
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    int Id() const { return m_id; }
    // Returns what the page does next: nonzero stops the browser's own handling of the event.
    virtual int Handle(Event event, int a, int b) = 0;

private:
    int m_id;
};

// The bytes the page left, `length` of them.
std::string Taken(int length);

int Rgb(TColor colour);

inline void SetText(int id, std::string_view text)
{
    qk_text(id, text.data(), static_cast<int>(text.size()));
}
inline void SetAttribute(int id, std::string_view name, std::string_view value)
{
    qk_attribute(id, name.data(), static_cast<int>(name.size()), value.data(),
        static_cast<int>(value.size()));
}
inline void RemoveAttribute(int id, std::string_view name)
{
    qk_attribute(id, name.data(), static_cast<int>(name.size()), nullptr, -1);
}

} // namespace web
