// The ATK objects: one GObject type per kind of node, each with the ATK interfaces it needs.
// Every answer comes from the node at the moment of asking; strings are made valid UTF-8 and
// text offsets counted in characters.
#define ATK_DISABLE_DEPRECATION_WARNINGS
#include "accessibility/keys.h"
#include "accessibility/module.h"
#include "accessibility/text.h"
#include "utf8/utf8.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

namespace accessibility {

namespace {

    // State behind one accessible object. The constructors at the end of the file fill it, the
    // callbacks read it, and Orphan empties it. A node object, an announcer and the root share
    // this one struct, so callbacks tell them apart by the flags and by whether node is null.
    struct Peer {
        // Not owned. Apart from the root's case, callbacks reach through it only while node is
        // set, so an orphaned object no longer touches the module.
        Module* module = nullptr;
        Node* node = nullptr; // null for the root, an announcer, and once the node went
        bool root = false;
        bool announcer = false;
        // Needed because a live announcer has a null node too: RefStateSet uses this to tell it
        // from an orphaned one.
        bool defunct = false;
        // ATK hands these out without copying; they live as long as the object.
        std::string name;
        std::string keyBinding;
    };

    // The peer lives inside the instance: an object the bridge keeps after its node went
    // holds no memory of ours.
    struct Object {
        // Must stay the first member: GObject hands out pointers to the start of the instance, and
        // PeerOf casts them straight to Object.
        AtkObject parent;
        Peer peer;
    };

    // Adds nothing to the ATK class, but gives Register a size that fits each type here, including
    // the ones derived from the control type.
    struct ObjectClass {
        AtkObjectClass parent;
    };

    // Works for GObject, AtkObject and interface pointers alike, since they all address the same
    // instance. The object must be one of the types registered below; the cast is not checked.
    Peer* PeerOf(gpointer object) { return &reinterpret_cast<Object*>(object)->peer; }
    // Null for the root, an announcer and an orphaned object, so a caller has to test the result
    // before using it.
    Node* LiveNode(gpointer object) { return PeerOf(object)->node; }
    // The result belongs to the caller, who frees it with g_free. Copying stops at the first NUL;
    // text taken from a Utf8Text has none, as NULs are replaced there.
    gchar* Copy(const std::string& text) { return g_strdup(text.c_str()); }

    // The AtkObject class, kept for chaining up in Finalize and RefStateSet. Each type that runs
    // ObjectClassInit derives directly from AtkObject, so repeated runs store the same value.
    GObjectClass* g_parentClass = nullptr;

    // --- AtkObject -------------------------------------------------------------------------

    void Finalize(GObject* object)
    {
        // GObject frees the instance as raw memory and runs no C++ destructors, so the strings
        // built by ObjectInit are destroyed by hand. This comes before chaining up, while the
        // instance is still whole.
        PeerOf(object)->~Peer();
        g_parentClass->finalize(object);
    }

    const gchar* GetName(AtkObject* object)
    {
        // The text is stored in the peer because ATK expects a pointer it need not free. The
        // pointer holds until the next call replaces the string or Orphan drops it. An orphaned
        // object answers with an empty string, not null.
        Peer* peer = PeerOf(object);
        if (peer->root)
            peer->name = peer->module->ApplicationName();
        else if (peer->node)
            peer->name = BusString(peer->node->Name());
        return peer->name.c_str(); // an announcer's is its news
    }

    AtkObject* GetParent(AtkObject* object)
    {
        Peer* peer = PeerOf(object);
        if (peer->root)
            return nullptr;
        return object->accessible_parent; // set when made; nodes never move
    }

    // The one source of children for the count and for lookup by index, so the two agree. The
    // root's children are the host's windows; an announcer or an orphaned object has none.
    std::vector<Node*> ChildNodes(AtkObject* object)
    {
        Peer* peer = PeerOf(object);
        if (peer->root)
            return peer->module->GetHost().Windows();
        return peer->node ? peer->node->Children() : std::vector<Node*> {};
    }

    gint GetChildCount(AtkObject* object) { return static_cast<gint>(ChildNodes(object).size()); }

    AtkObject* RefChild(AtkObject* object, gint index)
    {
        // Fetched once, so the bounds check and the lookup use the same list.
        std::vector<Node*> children = ChildNodes(object);
        if (index < 0 || index >= static_cast<gint>(children.size()))
            return nullptr;
        AtkObject* child = PeerOf(object)->module->ObjectFor(children[index]);
        // ref_child gives its caller a reference to release, hence the extra one taken here.
        return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
    }

    gint GetIndexInParent(AtkObject* object)
    {
        Peer* peer = PeerOf(object);
        if (peer->root || !peer->node)
            return -1;
        // A node without a parent is a top-level window, so its place is sought among the host's
        // windows, the same list RefChild uses for the root. An announcer has no node and gets -1,
        // matching its absence from its window's children.
        Node* parent = peer->node->Parent();
        std::vector<Node*> siblings
            = parent ? parent->Children() : peer->module->GetHost().Windows();
        auto at = std::find(siblings.begin(), siblings.end(), peer->node);
        return at == siblings.end() ? -1 : static_cast<gint>(at - siblings.begin());
    }

    // Maps the layer's flags to ATK states for both RefStateSet and NotifyStates, so what is
    // announced matches what is answered. Enabled appears twice because ATK splits it into enabled
    // and sensitive; one flag therefore sets or announces two states.
    const std::pair<unsigned, AtkStateType> kStates[] = {
        { Visible, ATK_STATE_VISIBLE },
        { Showing, ATK_STATE_SHOWING },
        { Enabled, ATK_STATE_ENABLED },
        { Enabled, ATK_STATE_SENSITIVE },
        { Focusable, ATK_STATE_FOCUSABLE },
        { Focused, ATK_STATE_FOCUSED },
        { Editable, ATK_STATE_EDITABLE },
        { SingleLine, ATK_STATE_SINGLE_LINE },
        { Default, ATK_STATE_DEFAULT },
        { Active, ATK_STATE_ACTIVE },
        { Modal, ATK_STATE_MODAL },
        { Resizable, ATK_STATE_RESIZABLE },
    };

    AtkStateSet* RefStateSet(AtkObject* object)
    {
        // The base class makes the set, which the caller then owns; the states below are added on
        // top of it.
        AtkStateSet* set = ATK_OBJECT_CLASS(g_parentClass)->ref_state_set(object);
        Peer* peer = PeerOf(object);
        if (peer->root)
            return set;
        if (peer->announcer && !peer->defunct) {
            // None of the window's children: clients keep no copy of it.
            atk_state_set_add_state(set, ATK_STATE_ENABLED);
            atk_state_set_add_state(set, ATK_STATE_TRANSIENT);
            return set;
        }
        // Reached by orphaned objects, announcers included, since the test above lets only live
        // announcers return early.
        if (!peer->node) {
            atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
            return set;
        }
        unsigned flags = peer->node->States();
        for (const auto& [flag, state] : kStates)
            if (flags & flag)
                atk_state_set_add_state(set, state);
        // True for labels and entries alike, as both types implement AtkText.
        if (ATK_IS_TEXT(object))
            atk_state_set_add_state(set, ATK_STATE_SELECTABLE_TEXT);
        return set;
    }

    AtkRelationSet* RefRelationSet(AtkObject* object)
    {
        AtkRelationSet* set = atk_relation_set_new();
        Peer* peer = PeerOf(object);
        if (!peer->node)
            return set;
        // Skips a relation when the node names no target or the module has no object for it, so
        // the set never holds a null target.
        auto add = [&](Node* target, AtkRelationType type) {
            AtkObject* other = target ? peer->module->ObjectFor(target) : nullptr;
            if (other)
                atk_relation_set_add_relation_by_type(set, type, other);
        };
        add(peer->node->LabelledBy(), ATK_RELATION_LABELLED_BY);
        add(peer->node->LabelFor(), ATK_RELATION_LABEL_FOR);
        return set;
    }

    // Runs for the root, control and announcer types only. The window, label, entry, button and
    // image types pass no class init: GObject copies the parent's class struct into theirs, and
    // the overrides come with it.
    void ObjectClassInit(gpointer klass, gpointer)
    {
        g_parentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
        G_OBJECT_CLASS(klass)->finalize = Finalize;
        AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
        atk->get_name = GetName;
        atk->get_parent = GetParent;
        atk->get_n_children = GetChildCount;
        atk->ref_child = RefChild;
        atk->get_index_in_parent = GetIndexInParent;
        atk->ref_state_set = RefStateSet;
        atk->ref_relation_set = RefRelationSet;
    }

    void ObjectInit(GTypeInstance* instance, gpointer)
    {
        // GObject supplies zeroed raw memory, so the peer is constructed in place before any
        // string in it is used. Module, node and flags are filled in after g_object_new returns.
        new (&reinterpret_cast<Object*>(instance)->peer) Peer;
    }

    // --- AtkComponent ----------------------------------------------------------------------

    // The node's bounds in the coordinates a client asks for.
    Rect BoundsIn(gpointer object, AtkCoordType coordinates)
    {
        Node* node = LiveNode(object);
        if (!node)
            return {};
        Rect r = node->Bounds();
        // Left null for screen coordinates, and for parent coordinates of a top-level window; in
        // both cases the bounds go out unchanged.
        Node* origin = nullptr;
        if (coordinates == ATK_XY_WINDOW) {
            origin = node;
            while (origin->Parent())
                origin = origin->Parent();
        } else if (coordinates == ATK_XY_PARENT) {
            origin = node->Parent();
        }
        // With a window at (100, 50) and a button at (120, 80), the button's window coordinates
        // are (20, 30). The window asked about itself is its own origin and takes the branch
        // below, giving (0, 0). Width and height are the same in every system.
        if (origin && origin != node) {
            Rect o = origin->Bounds();
            r.x -= o.x;
            r.y -= o.y;
        } else if (origin == node) {
            r.x = r.y = 0;
        }
        return r;
    }

    void GetExtents(
        AtkComponent* component, gint* x, gint* y, gint* w, gint* h, AtkCoordType coordinates)
    {
        Rect r = BoundsIn(component, coordinates);
        // Each output may be null, for a caller that wants only some of the values.
        if (x)
            *x = r.x;
        if (y)
            *y = r.y;
        if (w)
            *w = r.width;
        if (h)
            *h = r.height;
    }

    gboolean GrabFocus(AtkComponent* component)
    {
        Peer* peer = PeerOf(component);
        if (!peer->node || !(peer->node->States() & Focusable))
            return FALSE;
        // TRUE means the request was handed over, not that focus has moved. The lambda receives
        // the node as an argument instead of capturing it, so no node pointer is held here in the
        // meantime.
        peer->module->Request(ATK_OBJECT(component), [](Node& node) { node.Focus(); });
        return TRUE;
    }

    AtkLayer GetLayer(AtkComponent* component)
    {
        Node* node = LiveNode(component);
        // An orphaned object answers as a widget, even if it was a window.
        return node && !node->Parent() ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
    }

    void ComponentInit(gpointer iface, gpointer)
    {
        auto* component = static_cast<AtkComponentIface*>(iface);
        component->get_extents = GetExtents;
        component->grab_focus = GrabFocus;
        component->get_layer = GetLayer;
    }

    // --- AtkText ---------------------------------------------------------------------------

    Utf8Text TextOf(gpointer object)
    {
        // The text is read and indexed anew on each call, so a method that needs several offsets
        // should take one Utf8Text and use it throughout. An orphaned object has empty text.
        Node* node = LiveNode(object);
        return Utf8Text(node ? node->Text() : std::string());
    }

    gchar* GetText(AtkText* text, gint from, gint to)
    {
        Utf8Text t = TextOf(text);
        Utf8Text::Range range;
        // A `to` of -1 means the end of the text, and ends past it are cut back. A range that is
        // negative or reversed yields an empty string, not null.
        return Copy(t.ClientRange(from, to, range) ? t.Slice(range.from, range.to) : std::string());
    }

    gint GetCharacterCount(AtkText* text) { return TextOf(text).Characters(); }

    gint GetCaretOffset(AtkText* text)
    {
        Node* node = LiveNode(text);
        // The node counts the caret in raw bytes, ATK in characters. In a text of one two-byte
        // character followed by "x", a caret at byte 2 is character 1.
        return node ? TextOf(text).CharacterAt(node->Caret()) : 0;
    }

    gunichar GetCharacterAtOffset(AtkText* text, gint offset)
    {
        Utf8Text t = TextOf(text);
        if (!t.HasCharacterAt(offset))
            return 0;
        // The slice is valid UTF-8 and holds one whole character, which g_utf8_get_char requires.
        // An invalid byte in the node's text comes out as the replacement character.
        return g_utf8_get_char(t.Slice(offset, offset + 1).c_str());
    }

    bool IsBlank(const std::string& character) { return character == " " || character == "\t"; }

    // Word bounds around a place in the text: the run of non-blanks holding it (or, on a blank,
    // the next one), as [start, end).
    std::pair<int, int> WordAround(const Utf8Text& t, int offset)
    {
        // In "ab  cd", offset 1 gives [0, 2), while offset 2 is a blank and moves on to [4, 6).
        // With only blanks left after the offset, start reaches n and the result is the empty
        // range [n, n). An offset at the end of "ab" steps back and gives the whole word.
        int n = t.Characters();
        auto blank = [&](int i) { return IsBlank(t.Slice(i, i + 1)); };
        int start = offset;
        while (start < n && blank(start))
            ++start;
        while (start > 0 && !blank(start - 1))
            --start;
        int end = start;
        while (end < n && !blank(end))
            ++end;
        return { start, end };
    }

    gchar* StringAt(
        AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end)
    {
        Utf8Text t = TextOf(text);
        // An offset outside the text still sets both outputs, to the nearer end of the text, and
        // returns an empty string rather than null.
        if (!t.HasPlaceAt(offset)) {
            *start = *end = std::clamp(offset, 0, t.Characters());
            return Copy({});
        }
        int n = t.Characters();
        int from = 0, to = n; // sentences, lines and paragraphs: a field holds one line
        if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
            from = offset;
            // At the very end of the text there is no character left, so the range is empty and
            // stays within bounds.
            to = std::min(from + 1, n);
        } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
            std::tie(from, to) = WordAround(t, offset);
        }
        *start = from;
        *end = to;
        return Copy(t.Slice(from, to));
    }

    gchar* GetStringAtOffset(
        AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end)
    {
        return StringAt(text, offset, granularity, start, end);
    }

    gchar* GetTextAtOffset(
        AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
    {
        // The older boundary query is answered by the same code as the granularity one. Both word
        // boundaries give the bare word, without the blanks next to it, and the default covers
        // sentences and lines with the whole text.
        switch (boundary) {
        case ATK_TEXT_BOUNDARY_CHAR:
            return StringAt(text, offset, ATK_TEXT_GRANULARITY_CHAR, start, end);
        case ATK_TEXT_BOUNDARY_WORD_START:
        case ATK_TEXT_BOUNDARY_WORD_END:
            return StringAt(text, offset, ATK_TEXT_GRANULARITY_WORD, start, end);
        default:
            return StringAt(text, offset, ATK_TEXT_GRANULARITY_LINE, start, end);
        }
    }

    gint GetSelectionCount(AtkText* text)
    {
        Node* node = LiveNode(text);
        if (!node)
            return 0;
        int from, to;
        node->Selection(from, to);
        // A node has one selection at most. Equal ends mean a bare caret, which does not count as
        // a selection.
        return from != to ? 1 : 0;
    }

    gchar* GetSelection(AtkText* text, gint index, gint* start, gint* end)
    {
        *start = *end = 0;
        Node* node = LiveNode(text);
        if (!node || index != 0)
            return nullptr;
        int from, to;
        node->Selection(from, to);
        if (from == to)
            return nullptr;
        // The node gives the ends in raw bytes and possibly in reverse order, so they are sorted
        // and then turned into characters. The slice uses the converted values, which keeps the
        // returned string and offsets in step.
        Utf8Text t = TextOf(text);
        *start = t.CharacterAt(std::min(from, to));
        *end = t.CharacterAt(std::max(from, to));
        return Copy(t.Slice(*start, *end));
    }

    // Selection and caret requests run from the layer's loop, in the layer's bytes.
    gboolean RequestSelection(AtkText* text, int from, int to)
    {
        Peer* peer = PeerOf(text);
        if (!peer->node)
            return FALSE;
        // The offsets travel as characters and become bytes only when the request runs, against
        // the text of that moment; bytes worked out now could be stale by then. A position the
        // text does not have becomes its end.
        peer->module->Request(ATK_OBJECT(text), [from, to](Node& node) {
            Utf8Text t(node.Text());
            node.Select(t.RawByteOf(t.ClientPosition(from)), t.RawByteOf(t.ClientPosition(to)));
        });
        return TRUE;
    }

    gboolean SetSelection(AtkText* text, gint index, gint from, gint to)
    {
        return index == 0 ? RequestSelection(text, from, to) : FALSE;
    }

    gboolean AddSelection(AtkText* text, gint from, gint to)
    {
        // Refused while something is selected, because a second selection cannot be held beside
        // the first.
        return GetSelectionCount(text) == 0 ? RequestSelection(text, from, to) : FALSE;
    }

    gboolean RemoveSelection(AtkText* text, gint index)
    {
        if (index != 0 || GetSelectionCount(text) == 0)
            return FALSE;
        // Removing a selection means collapsing it: both ends go to the present caret, which
        // leaves the caret where it was.
        gint caret = GetCaretOffset(text);
        return RequestSelection(text, caret, caret);
    }

    gboolean SetCaretOffset(AtkText* text, gint offset)
    {
        return RequestSelection(text, offset, offset);
    }

    // The text has no styles: one run covers all of it.
    AtkAttributeSet* GetRunAttributes(AtkText* text, gint, gint* start, gint* end)
    {
        *start = 0;
        *end = TextOf(text).Characters();
        // A null list is ATK's empty attribute set, not an error.
        return nullptr;
    }

    void TextInit(gpointer iface, gpointer)
    {
        auto* text = static_cast<AtkTextIface*>(iface);
        text->get_text = GetText;
        text->get_character_count = GetCharacterCount;
        text->get_caret_offset = GetCaretOffset;
        text->get_character_at_offset = GetCharacterAtOffset;
        text->get_string_at_offset = GetStringAtOffset;
        text->get_text_at_offset = GetTextAtOffset;
        text->get_n_selections = GetSelectionCount;
        text->get_selection = GetSelection;
        text->add_selection = AddSelection;
        text->remove_selection = RemoveSelection;
        text->set_selection = SetSelection;
        text->set_caret_offset = SetCaretOffset;
        text->get_run_attributes = GetRunAttributes;
    }

    // --- AtkEditableText -------------------------------------------------------------------

    // Replaces the characters that `where` picks in the text as it is then (none: no edit) with
    // `text`, in the layer's loop and bytes.
    using Where = bool (*)(const Utf8Text& t, int from, int to, Utf8Text::Range& range);

    // The shared path of all three edits. Whether the node is editable is checked now, but the
    // range is picked when the request runs, so `where` must be a plain function that depends on
    // nothing but its arguments. The text is taken by value because the client's buffer need not
    // outlive the call.
    void RequestEdit(AtkEditableText* editable, Where where, int from, int to, std::string text)
    {
        Peer* peer = PeerOf(editable);
        if (!peer->node || !(peer->node->States() & Editable))
            return;
        peer->module->Request(
            ATK_OBJECT(editable), [where, from, to, text = std::move(text)](Node& node) {
                Utf8Text t(node.Text());
                Utf8Text::Range range;
                // An empty range with empty text would change nothing, so the node is not asked to
                // replace anything.
                if (where(t, from, to, range) && (range.from < range.to || !text.empty()))
                    node.Replace(t.RawByteOf(range.from), t.RawByteOf(range.to), text);
            });
    }

    // Picks a stretch to replace or delete. A `to` of -1 reaches the end of the text; a negative
    // start or reversed ends return false, and the edit is dropped.
    bool Span(const Utf8Text& t, int from, int to, Utf8Text::Range& range)
    {
        return t.ClientRange(from, to, range);
    }

    // Picks an empty range, so the edit only inserts. It never refuses: a position the text lacks
    // turns into its end.
    bool At(const Utf8Text& t, int position, int, Utf8Text::Range& range)
    {
        int at = t.ClientPosition(position);
        range = { at, at };
        return true;
    }

    void SetTextContents(AtkEditableText* editable, const gchar* text)
    {
        // The range 0 to -1 covers the whole text as it is when the edit runs. A null string
        // empties the field.
        RequestEdit(editable, Span, 0, -1, text ? text : "");
    }

    // `length` counts characters and never reaches past the string the client sent.
    void InsertText(AtkEditableText* editable, const gchar* text, gint length, gint* position)
    {
        if (!text || !position)
            return;
        // A negative length takes the whole string.
        std::string inserted = ClientText(text, length);
        // Inserting "de" at 1 into "abc" reports position 3; asking for position 99 inserts at the
        // end and reports 3 + 2 = 5. The sum is made in long long and capped, so it cannot
        // overflow a gint.
        const int requested = *position;
        // Where the insertion ends in the text as it is now (the edit itself runs later).
        long long end = static_cast<long long>(TextOf(editable).ClientPosition(requested))
            + static_cast<long long>(Utf8Length(inserted)); // valid: one character a sequence
        // Must follow the length computation above, as the string is moved away here.
        RequestEdit(editable, At, requested, 0, std::move(inserted));
        *position = static_cast<gint>(std::min<long long>(end, G_MAXINT));
    }

    void DeleteText(AtkEditableText* editable, gint from, gint to)
    {
        // Deletion is a replacement with empty text, so an empty range ends in no edit.
        RequestEdit(editable, Span, from, to, {});
    }

    void EditableTextInit(gpointer iface, gpointer)
    {
        auto* editable = static_cast<AtkEditableTextIface*>(iface);
        editable->set_text_contents = SetTextContents;
        editable->insert_text = InsertText;
        editable->delete_text = DeleteText;
    }

    // --- AtkAction -------------------------------------------------------------------------

    gint GetActionCount(AtkAction* action)
    {
        Node* node = LiveNode(action);
        // A node offers a single action, and only if it has a name for it. DoAction and
        // GetActionName rely on this count, which also rules out orphaned objects.
        return node && !node->ActionName().empty() ? 1 : 0;
    }

    gboolean DoAction(AtkAction* action, gint index)
    {
        if (index != 0 || GetActionCount(action) == 0)
            return FALSE;
        // Later, from the layer's loop: the click may open a modal box, whose own loop must
        // not run inside this call, or the bus would wait for this answer for ever.
        PeerOf(action)->module->Request(ATK_OBJECT(action), [](Node& node) { node.DoAction(); });
        return TRUE;
    }

    const gchar* GetActionName(AtkAction* action, gint index)
    {
        // Action names are fixed words; keep them out of the peer's changing strings.
        return index == 0 && GetActionCount(action) ? "click" : nullptr;
    }

    const gchar* GetKeyBinding(AtkAction* action, gint index)
    {
        Peer* peer = PeerOf(action);
        if (index != 0 || !peer->node)
            return nullptr;
        // Kept in the peer for the same reason as the name: the client gets a bare pointer, good
        // until the next call or until Orphan.
        peer->keyBinding = KeyBinding(peer->node->Accelerator());
        return peer->keyBinding.c_str();
    }

    void ActionInit(gpointer iface, gpointer)
    {
        auto* action = static_cast<AtkActionIface*>(iface);
        action->do_action = DoAction;
        action->get_n_actions = GetActionCount;
        action->get_name = GetActionName;
        action->get_keybinding = GetKeyBinding;
    }

    // --- AtkImage --------------------------------------------------------------------------

    const gchar* GetImageDescription(AtkImage* image) { return GetName(ATK_OBJECT(image)); }

    void GetImageSize(AtkImage* image, gint* w, gint* h)
    {
        // The size does not depend on the coordinate system, and screen coordinates spare the walk
        // up to an origin.
        Rect r = BoundsIn(image, ATK_XY_SCREEN);
        *w = r.width;
        *h = r.height;
    }

    void GetImagePosition(AtkImage* image, gint* x, gint* y, AtkCoordType coordinates)
    {
        Rect r = BoundsIn(image, coordinates);
        *x = r.x;
        *y = r.y;
    }

    void ImageInit(gpointer iface, gpointer)
    {
        auto* image = static_cast<AtkImageIface*>(iface);
        image->get_image_description = GetImageDescription;
        image->get_image_size = GetImageSize;
        image->get_image_position = GetImagePosition;
    }

    // --- Types -----------------------------------------------------------------------------

    GType Register(const char* name, GType parent, GClassInitFunc classInit,
        std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces)
    {
        // Zeroed so that the hooks not set below stay null. GType copies this struct and the
        // interface one, so both can be locals.
        GTypeInfo info {};
        info.class_size = sizeof(ObjectClass);
        info.class_init = classInit;
        info.instance_size = sizeof(Object);
        info.instance_init = ObjectInit;
        GType type = g_type_register_static(parent, name, &info, GTypeFlags(0));
        // Interfaces are added right after registration, before any instance exists, as GObject
        // expects.
        for (const auto& [iface, init] : interfaces) {
            GInterfaceInfo interfaceInfo { init, nullptr, nullptr };
            g_type_add_interface_static(type, iface, &interfaceInfo);
        }
        return type;
    }

    struct Types {
        GType root, window, label, entry, button, image, announcer;
    };

    const Types& AllTypes()
    {
        // A type name can be registered only once per process, so this runs on first use and the
        // result is kept. Initialisation of a local static is also safe against concurrent first
        // calls.
        static const Types types = [] {
            Types t;
            t.root = Register("QuillarkRoot", ATK_TYPE_OBJECT, ObjectClassInit, {});
            // Carries AtkComponent for every node type, and must be registered before the types
            // that derive from it. The root and the announcer stand outside it, as they have no
            // bounds to report.
            GType base = Register("QuillarkControl", ATK_TYPE_OBJECT, ObjectClassInit,
                { { ATK_TYPE_COMPONENT, ComponentInit } });
            t.window = Register("QuillarkWindow", base, nullptr, { { ATK_TYPE_WINDOW, nullptr } });
            t.label = Register("QuillarkLabel", base, nullptr, { { ATK_TYPE_TEXT, TextInit } });
            t.entry = Register("QuillarkEntry", base, nullptr,
                { { ATK_TYPE_TEXT, TextInit }, { ATK_TYPE_EDITABLE_TEXT, EditableTextInit } });
            t.button
                = Register("QuillarkButton", base, nullptr, { { ATK_TYPE_ACTION, ActionInit } });
            t.image = Register("QuillarkImage", base, nullptr, { { ATK_TYPE_IMAGE, ImageInit } });
            t.announcer = Register("QuillarkAnnouncer", ATK_TYPE_OBJECT, ObjectClassInit, {});
            return t;
        }();
        return types;
    }

    std::pair<GType, AtkRole> TypeAndRole(Role role)
    {
        const Types& t = AllTypes();
        // The type decides which interfaces a client finds, the role only what it is called.
        // Message lines thus get a label's text interface, and icons share the image type.
        switch (role) {
        case Role::Frame:
            return { t.window, ATK_ROLE_FRAME };
        case Role::Alert:
            return { t.window, ATK_ROLE_ALERT };
        case Role::Label:
            return { t.label, ATK_ROLE_LABEL };
        case Role::MessageLine:
            // As a web page's status: read on request, never said by itself.
            return { t.label, ATK_ROLE_STATUSBAR };
        case Role::Entry:
            return { t.entry, ATK_ROLE_ENTRY };
        case Role::PushButton:
            return { t.button, ATK_ROLE_PUSH_BUTTON };
        case Role::Image:
            return { t.image, ATK_ROLE_IMAGE };
        case Role::Icon:
            return { t.image, ATK_ROLE_ICON };
        }
        // Catches a value outside the cases above, which still gets a readable object.
        return { t.label, ATK_ROLE_UNKNOWN };
    }

} // namespace

// The caller owns the returned reference. The root never gets a node: its name and children come
// from the module.
AtkObject* NewRootObject(Module& module)
{
    auto* object = ATK_OBJECT(g_object_new(AllTypes().root, nullptr));
    Peer* peer = PeerOf(object);
    peer->module = &module;
    peer->root = true;
    object->role = ATK_ROLE_APPLICATION;
    object->layer = ATK_LAYER_WINDOW;
    return object;
}

AtkObject* NewObject(Module& module, Node& node, AtkObject* parent)
{
    // The type is fixed when the object is made, so a later change of the node's role would not
    // change its interfaces.
    auto [type, role] = TypeAndRole(node.GetRole());
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    Peer* peer = PeerOf(object);
    peer->module = &module;
    // A borrowed pointer: Orphan must be called before the node is destroyed, or the callbacks
    // would read freed memory.
    peer->node = &node;
    object->role = role;
    // Kept in the field as well: parts of the bridge read it directly.
    object->accessible_parent = parent ? ATK_OBJECT(g_object_ref(parent)) : nullptr;
    return object;
}

// The window must not be null. It becomes the announcer's parent, holding a reference, so a client
// can climb from the announcement to its window although the window does not list it as a child.
AtkObject* NewAnnouncer(Module& module, AtkObject* window)
{
    auto* object = ATK_OBJECT(g_object_new(AllTypes().announcer, nullptr));
    Peer* peer = PeerOf(object);
    peer->module = &module;
    peer->announcer = true;
    object->role = ATK_ROLE_NOTIFICATION;
    object->accessible_parent = ATK_OBJECT(g_object_ref(window));
    return object;
}

void SetAnnouncement(AtkObject* announcer, const std::string& text)
{
    // GetName leaves an announcer's name alone, so what is stored here is what clients read.
    PeerOf(announcer)->name = text;
}

// `flipped` holds the flags that changed and `states` their new values. If Enabled flips and is
// now clear, both the enabled and the sensitive state are announced as false.
void NotifyStates(AtkObject* object, unsigned flipped, unsigned states)
{
    for (const auto& [flag, state] : kStates)
        if (flipped & flag)
            atk_object_notify_state_change(object, state, (states & flag) != 0);
}

Node* NodeOf(AtkObject* object) { return object ? LiveNode(object) : nullptr; }

// Cuts the object off from a node that is going away while clients may still hold references. With
// node null, the callbacks give their empty answers and RefStateSet reports defunct.
void Orphan(AtkObject* object)
{
    Peer* peer = PeerOf(object);
    peer->node = nullptr;
    peer->defunct = true;
    // Swapping with an empty string releases the heap buffer, where clear() may keep it. Pointers
    // given out earlier by GetName and GetKeyBinding end here.
    std::string().swap(peer->name);
    std::string().swap(peer->keyBinding);
}

} // namespace accessibility
