// Screen readers on Windows, through MSAA: the form's client area is an object whose children
// are its controls (the drawn labels and shapes as simple elements, the fields and buttons as the
// objects of their own windows), named, typed and described from the layer's accessibility
// nodes; the fields and buttons answer for their windows in the same way, on top of what the
// system says of them. Changes the layer reports reach screen readers as WinEvents.
//
// Nothing of COM or oleacc is loaded until a client first asks (WM_GETOBJECT): a program with
// no screen reader pays for none of it.
#include "backends/win32/text.h"
#include "backends/win32/window.h"
#include "utf8/utf8.h"

#include <oleacc.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace win32::accessibility {

namespace {

    using ::accessibility::Node;
    using ::accessibility::Role;

    // Defined here rather than taken from a library, so that no link order can give other bytes.
    constexpr GUID kIUnknown
        = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
    constexpr GUID kIDispatch
        = { 0x00020400, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
    constexpr GUID kIAccessible
        = { 0x618736e0, 0x3c3d, 0x11cf, { 0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };

    bool Same(REFIID a, const GUID& b) { return std::memcmp(&a, &b, sizeof b) == 0; }

    // oleacc, COM and BSTRs, loaded from the system folder on first use.
    struct Libraries {
        decltype(&::LresultFromObject) lresultFromObject = nullptr;
        decltype(&::CreateStdAccessibleObject) createStdAccessibleObject = nullptr;
        decltype(&::AccessibleObjectFromWindow) accessibleObjectFromWindow = nullptr;
        decltype(&::SysAllocStringLen) sysAllocStringLen = nullptr;
        decltype(&::SysStringLen) sysStringLen = nullptr;
        decltype(&::CoInitializeEx) coInitializeEx = nullptr;
        bool ready = false;
    };

    template <class Function> void Find(HMODULE module, const char* name, Function& function)
    {
        function = module
            ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
            : nullptr;
    }

    const Libraries& Load()
    {
        static const Libraries libraries = [] {
            Libraries l;
            auto load = [](const wchar_t* name) {
                return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
            };
            HMODULE oleacc = load(L"oleacc.dll"), oleaut = load(L"oleaut32.dll"),
                    ole = load(L"ole32.dll");
            Find(oleacc, "LresultFromObject", l.lresultFromObject);
            Find(oleacc, "CreateStdAccessibleObject", l.createStdAccessibleObject);
            Find(oleacc, "AccessibleObjectFromWindow", l.accessibleObjectFromWindow);
            Find(oleaut, "SysAllocStringLen", l.sysAllocStringLen);
            Find(oleaut, "SysStringLen", l.sysStringLen);
            Find(ole, "CoInitializeEx", l.coInitializeEx);
            l.ready = l.lresultFromObject && l.createStdAccessibleObject
                && l.accessibleObjectFromWindow && l.sysAllocStringLen && l.sysStringLen
                && l.coInitializeEx;
            // Objects handed to other processes are marshalled by COM; the program has one
            // thread, so one apartment.
            if (l.ready)
                l.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            return l;
        }();
        return libraries;
    }

    BSTR String(const std::string& utf8)
    {
        const std::wstring wide = Wide(ValidUtf8(utf8));
        return Load().sysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }

    // The answer "nothing to say": an empty string pointer and S_FALSE.
    HRESULT Nothing(BSTR* out)
    {
        *out = nullptr;
        return S_FALSE;
    }

    constexpr HRESULT kGone = CO_E_OBJNOTCONNECTED;

    long RoleOf(Role role)
    {
        switch (role) {
        case Role::Frame:
            return ROLE_SYSTEM_CLIENT;
        case Role::Alert:
            return ROLE_SYSTEM_ALERT;
        case Role::Label:
        case Role::MessageLine:
            return ROLE_SYSTEM_STATICTEXT;
        case Role::Entry:
            return ROLE_SYSTEM_TEXT;
        case Role::PushButton:
            return ROLE_SYSTEM_PUSHBUTTON;
        case Role::Image:
        case Role::Icon:
            return ROLE_SYSTEM_GRAPHIC;
        }
        return ROLE_SYSTEM_CLIENT;
    }

    long StatesOf(const Node& node)
    {
        using namespace ::accessibility;
        const unsigned states = node.States();
        long msaa = 0;
        if (!(states & Visible) || !(states & Showing))
            msaa |= STATE_SYSTEM_INVISIBLE;
        if (!(states & Enabled))
            msaa |= STATE_SYSTEM_UNAVAILABLE;
        if (states & Focusable)
            msaa |= STATE_SYSTEM_FOCUSABLE;
        if (states & Focused)
            msaa |= STATE_SYSTEM_FOCUSED;
        if (states & Default)
            msaa |= STATE_SYSTEM_DEFAULT;
        const Role role = node.GetRole();
        if (role == Role::Label || role == Role::MessageLine || role == Role::Image)
            msaa |= STATE_SYSTEM_READONLY;
        return msaa;
    }

    // The shortcut as Windows writes it: "Alt+O".
    std::string Shortcut(const Node& node)
    {
        const char letter = node.Accelerator();
        return letter ? std::string("Alt+") + letter : std::string();
    }

    std::string DefaultAction(const Node& node)
    {
        return node.GetRole() == Role::PushButton ? "Press" : "";
    }

    using Member = FormWindow::Member;

    // The control of a form with this child id (its place in the form's controls, from 1).
    const Member* ControlAt(const FormWindow& form, long id)
    {
        const auto& members = form.Members();
        if (id < 1 || static_cast<std::size_t>(id) > members.size())
            return nullptr;
        return &members[static_cast<std::size_t>(id - 1)];
    }

    long IdOf(const FormWindow& form, const backend::Control& control)
    {
        const auto& members = form.Members();
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i].owner == &control)
                return static_cast<long>(i + 1);
        return 0;
    }

    // A client may act on a control only while no modal box is up.
    constexpr HRESULT kRefused = E_ACCESSDENIED;

    // What both objects share: IUnknown and IDispatch (whose late binding is not offered), and
    // what a child id's node says of its name, value, role, states, shortcut and action.
    class Object : public IAccessible {
    public:
        virtual ~Object()
        {
            if (m_system)
                m_system->Release();
        }
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
        {
            if (!out)
                return E_POINTER;
            if (Same(id, kIUnknown) || Same(id, kIDispatch) || Same(id, kIAccessible)) {
                *out = static_cast<IAccessible*>(this);
                AddRef();
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
        ULONG STDMETHODCALLTYPE Release() override
        {
            const ULONG left = --m_references;
            if (left == 0)
                delete this;
            return left;
        }
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
        {
            *count = 0;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override
        {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
        {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE Invoke(
            DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
        {
            return E_NOTIMPL;
        }

        HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override
        {
            return Known(child) ? Nothing(out) : Refused(out);
        }
        HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override
        {
            return Known(child) ? Nothing(out) : Refused(out);
        }
        HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
        {
            *topic = 0;
            return Known(child) ? Nothing(file) : Refused(file);
        }
        HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR) override
        {
            return Known(child) ? E_NOTIMPL : Missing();
        }
        HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
        {
            return m_system ? m_system->get_accParent(parent) : kGone;
        }
        HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
        {
            selection->vt = VT_EMPTY;
            return S_OK;
        }

        // What the layer's node says, for a child id this object knows.
        HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override
        {
            return Words(child, out, [](const Node& node) { return node.Name(); });
        }
        HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override
        {
            *out = nullptr;
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            if (node->GetRole() != Role::Entry)
                return S_FALSE;
            *out = String(node->Text()); // an empty field's value is an empty string
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override
        {
            return Words(child, out, Shortcut);
        }
        HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override
        {
            return Words(child, out, DefaultAction);
        }
        HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
        {
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            role->vt = VT_I4;
            role->lVal = RoleOf(node->GetRole());
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
        {
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            state->vt = VT_I4;
            state->lVal = StatesOf(*node);
            return S_OK;
        }

    protected:
        // The layer's node that a child id names, while it lives, and the answer when none does:
        // E_INVALIDARG for an id that names nothing here, CO_E_OBJNOTCONNECTED once the object's
        // control (or form) is gone.
        virtual Node* NodeOf(const VARIANT& child) const = 0;
        virtual HRESULT Missing() const = 0;
        bool Known(const VARIANT& child) const { return NodeOf(child) != nullptr; }
        HRESULT Refused(BSTR* out) const
        {
            *out = nullptr;
            return Missing();
        }

        // The system's own object for the same window, which knows its place, parent and
        // neighbours.
        explicit Object(HWND window)
            : m_window(window)
        {
            Load().createStdAccessibleObject(
                window, OBJID_CLIENT, kIAccessible, reinterpret_cast<void**>(&m_system));
        }
        HWND m_window;
        IAccessible* m_system = nullptr;

    private:
        // A string from the node: nothing (S_FALSE) when it is empty.
        template <class Read> HRESULT Words(const VARIANT& child, BSTR* out, Read read) const
        {
            *out = nullptr;
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            const std::string words = read(*node);
            if (words.empty())
                return S_FALSE;
            *out = String(words);
            return S_OK;
        }

        ULONG m_references = 1;
    };

    // A field's or a button's window: what the system says, with the name, role, states,
    // shortcut and action of the layer's node.
    class ControlObject final : public Object {
    public:
        explicit ControlObject(HWND window)
            : Object(window)
        {
        }
        HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
        {
            *count = 0;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override
        {
            *child = nullptr; // none: the control has no children
            return Missing();
        }
        HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
        {
            focus->vt = VT_EMPTY;
            if (GetFocus() == m_window) {
                focus->vt = VT_I4;
                focus->lVal = CHILDID_SELF;
            }
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
        {
            if (!Known(child))
                return Missing();
            if (!Peer()->Owner().Reachable())
                return kRefused;
            return m_system ? m_system->accSelect(flags, child) : kGone;
        }
        HRESULT STDMETHODCALLTYPE accLocation(
            long* x, long* y, long* width, long* height, VARIANT child) override
        {
            if (!Known(child))
                return Missing();
            return m_system ? m_system->accLocation(x, y, width, height, child) : kGone;
        }
        HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
        {
            end->vt = VT_EMPTY;
            if (!Known(start))
                return Missing();
            return m_system ? m_system->accNavigate(direction, start, end) : kGone;
        }
        HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
        {
            return m_system ? m_system->accHitTest(x, y, child) : kGone;
        }
        HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
        {
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            if (DefaultAction(*node).empty())
                return DISP_E_MEMBERNOTFOUND;
            const ChildPeer* peer = Peer();
            if (!peer->Owner().Reachable())
                return kRefused;
            // After the client has its answer: the click may open a modal box.
            FormWindow* form = FormWindow::Of(m_window);
            PostMessageW(
                form->Handle(), kDoAction, static_cast<WPARAM>(IdOf(*form, peer->Owner())), 0);
            return S_OK;
        }
        // A field's text replaced as if the player had typed it, by the layer, which keeps its
        // rules for it (none while a modal box is up); the answer says whether it took.
        HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
        {
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            if (node->GetRole() != Role::Entry)
                return DISP_E_MEMBERNOTFOUND;
            if (!Peer()->Owner().Reachable())
                return kRefused;
            const std::string before = node->Text();
            const std::string text = Narrow(
                std::wstring_view(value ? value : L"", value ? Load().sysStringLen(value) : 0));
            backend::HandleEvent([&] { node->Replace(0, static_cast<int>(before.size()), text); });
            return node->Text() != before || text == before ? S_OK : kRefused;
        }

    private:
        // The peer of the control whose window this is, while it lives.
        ChildPeer* Peer() const { return IsWindow(m_window) ? ChildPeer::Of(m_window) : nullptr; }
        // Its node: the object itself (CHILDID_SELF) is its only child id.
        Node* NodeOf(const VARIANT& child) const override
        {
            ChildPeer* peer = Peer();
            if (!peer || child.vt != VT_I4 || child.lVal != CHILDID_SELF)
                return nullptr;
            return &peer->Owner().Accessible();
        }
        HRESULT Missing() const override { return Peer() ? E_INVALIDARG : kGone; }
    };

    // The form's client area: every control of the form is a child, numbered from 1 in the
    // form's order; a drawn one is a simple element, a windowed one its window's object.
    class FormObject final : public Object {
    public:
        explicit FormObject(HWND window)
            : Object(window)
        {
        }
        HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override
        {
            *count = 0;
            FormWindow* form = Form();
            if (!form)
                return kGone;
            *count = static_cast<long>(form->Members().size());
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override
        {
            *child = nullptr;
            FormWindow* form = Form();
            if (!form)
                return kGone;
            const Member* control = id.vt == VT_I4 ? ControlAt(*form, id.lVal) : nullptr;
            if (!control)
                return E_INVALIDARG;
            if (!control->window)
                return S_FALSE; // a simple element: asked through this object
            return Load().accessibleObjectFromWindow(
                control->window, OBJID_CLIENT, kIDispatch, reinterpret_cast<void**>(child));
        }
        HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
        {
            const HRESULT result = Object::get_accState(child, state);
            if (result == S_OK && IsSelf(child)) {
                state->lVal &= ~STATE_SYSTEM_INVISIBLE;
                if (!IsWindowVisible(m_window))
                    state->lVal |= STATE_SYSTEM_INVISIBLE;
                if (GetFocus() == m_window)
                    state->lVal |= STATE_SYSTEM_FOCUSED;
            }
            return result;
        }
        HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
        {
            focus->vt = VT_EMPTY;
            if (!Form())
                return kGone;
            HWND focused = GetFocus();
            if (focused == m_window) {
                focus->vt = VT_I4;
                focus->lVal = CHILDID_SELF;
            } else if (focused && IsChild(m_window, focused)) {
                IDispatch* object = nullptr;
                if (SUCCEEDED(Load().accessibleObjectFromWindow(
                        focused, OBJID_CLIENT, kIDispatch, reinterpret_cast<void**>(&object)))) {
                    focus->vt = VT_DISPATCH;
                    focus->pdispVal = object;
                }
            }
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
        {
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            if (IsSelf(child))
                return m_system ? m_system->accSelect(flags, child) : kGone;
            if (flags != SELFLAG_TAKEFOCUS)
                return E_INVALIDARG;
            if (const Member* control = ControlAt(*Form(), child.lVal);
                control && !control->owner->Reachable())
                return kRefused;
            node->Focus();
            // A control that did not take the focus (none may while a modal box is up) is not
            // selected: S_FALSE says so.
            return node->States() & ::accessibility::Focused ? S_OK : S_FALSE;
        }
        HRESULT STDMETHODCALLTYPE accLocation(
            long* x, long* y, long* width, long* height, VARIANT child) override
        {
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            if (IsSelf(child))
                return m_system ? m_system->accLocation(x, y, width, height, child) : kGone;
            const ::accessibility::Rect r = node->Bounds();
            *x = r.x;
            *y = r.y;
            *width = r.width;
            *height = r.height;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
        {
            end->vt = VT_EMPTY;
            FormWindow* form = Form();
            if (!form)
                return kGone;
            const long count = static_cast<long>(form->Members().size());
            long to = 0;
            if (IsSelf(start)) {
                if (direction == NAVDIR_FIRSTCHILD)
                    to = 1;
                else if (direction == NAVDIR_LASTCHILD)
                    to = count;
                else
                    return m_system ? m_system->accNavigate(direction, start, end) : kGone;
            } else if (start.vt == VT_I4 && start.lVal >= 1 && start.lVal <= count) {
                if (direction == NAVDIR_NEXT)
                    to = start.lVal + 1;
                else if (direction == NAVDIR_PREVIOUS)
                    to = start.lVal - 1;
                else
                    return E_NOTIMPL;
            } else {
                return E_INVALIDARG;
            }
            if (to < 1 || to > count || count == 0)
                return S_FALSE;
            end->vt = VT_I4;
            end->lVal = to;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
        {
            child->vt = VT_EMPTY;
            FormWindow* form = Form();
            if (!form)
                return kGone;
            const TRect client = form->ScreenBounds();
            const long cx = x - client.left, cy = y - client.top;
            if (cx < 0 || cy < 0 || cx >= client.width || cy >= client.height)
                return S_FALSE;
            child->vt = VT_I4;
            child->lVal = CHILDID_SELF;
            const auto& members = form->Members();
            for (std::size_t i = members.size(); i-- > 0;) {
                const backend::Control& c = *members[i].owner;
                const TRect& b = c.Bounds();
                if (c.Visible() && cx >= b.left && cx < b.left + b.width && cy >= b.top
                    && cy < b.top + b.height) {
                    child->lVal = static_cast<long>(i + 1);
                    break;
                }
            }
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
        {
            Node* node = NodeOf(child);
            if (!node)
                return Missing();
            if (IsSelf(child) || DefaultAction(*node).empty())
                return DISP_E_MEMBERNOTFOUND;
            if (!ControlAt(*Form(), child.lVal)->owner->Reachable())
                return kRefused;
            // After the client has its answer: the click may open a modal box.
            PostMessageW(m_window, kDoAction, static_cast<WPARAM>(child.lVal), 0);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR) override
        {
            return Known(child) ? E_NOTIMPL : Missing();
        }

    private:
        static bool IsSelf(const VARIANT& child)
        {
            return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
        }
        FormWindow* Form() const
        {
            FormWindow* window = IsWindow(m_window) ? FormWindow::Of(m_window) : nullptr;
            return window && window->Handle() == m_window ? window : nullptr;
        }
        Node* NodeOf(const VARIANT& child) const override
        {
            FormWindow* form = Form();
            if (!form || child.vt != VT_I4)
                return nullptr;
            if (child.lVal == CHILDID_SELF)
                return &form->Owner().Accessible();
            const Member* control = ControlAt(*form, child.lVal);
            return control ? &control->owner->Accessible() : nullptr;
        }
        HRESULT Missing() const override { return Form() ? E_INVALIDARG : kGone; }
    };

    // Under Wine, LresultFromObject marshals the object into a file mapping and answers with a
    // global atom named "wine_oleacc:<process>:<mapping>:<size>"; only the client's
    // ObjectFromLresult deletes the atom and takes the mapping, and with it the reference the
    // marshalled object holds. An answer no client collects keeps all three until the session
    // ends, and the session's atom table, which every program shares, holds 16,384 atoms. So a
    // window keeps at most kMostWaiting answers waiting; a request beyond them is given the one
    // that has waited longest again (passed over by that many newer requests, it is no answer a
    // client is collecting; clients that ask at the same moment each get one of their own). An
    // answer that is no such atom of this process (Windows answers otherwise) is never kept.
    constexpr std::size_t kMostWaiting = 8;
    struct Waiting {
        HWND window;
        LRESULT atom;
        std::wstring name;
    };
    std::vector<Waiting> g_waiting;

    std::wstring AtomName(LRESULT atom)
    {
        wchar_t name[64];
        const UINT length = atom >= 0xC000 && atom <= 0xFFFF
            ? GlobalGetAtomNameW(static_cast<ATOM>(atom), name, 64)
            : 0;
        return std::wstring(name, length);
    }

    LRESULT Answer(HWND window, WPARAM flags, Object* (*make)(HWND))
    {
        // An answer whose atom is gone, or names another now, was collected.
        std::erase_if(g_waiting, [](const Waiting& w) { return AtomName(w.atom) != w.name; });
        const Waiting* longest = nullptr; // the list is in the order the answers were made
        std::size_t waiting = 0;
        for (const Waiting& w : g_waiting) {
            if (w.window != window)
                continue;
            if (!longest)
                longest = &w;
            ++waiting;
        }
        if (waiting >= kMostWaiting)
            return longest->atom;
        Object* object = make(window);
        const LRESULT result = Load().lresultFromObject(kIAccessible, flags, object);
        object->Release();
        if (result <= 0)
            return 0;
        wchar_t ours[32];
        std::swprintf(
            ours, 32, L"wine_oleacc:%08lx:", static_cast<unsigned long>(GetCurrentProcessId()));
        if (std::wstring name = AtomName(result); name.starts_with(ours))
            g_waiting.push_back({ window, result, std::move(name) });
        return result;
    }

    // The layer's changes as WinEvents: on the form's window with the control's child id for a
    // drawn control, on the control's own window for a windowed one.
    class EventSink final : public ::accessibility::Sink {
    public:
        void Pump() override { }
        bool Key(const ::accessibility::KeyEvent&) override { return false; }
        void Shown(Node& node) override { Notify(node, EVENT_OBJECT_SHOW, true); }
        void Gone(Node& node) override { Notify(node, EVENT_OBJECT_HIDE, true); }
        void NameChanged(Node& node) override { Notify(node, EVENT_OBJECT_NAMECHANGE, false); }
        void TextChanged(Node& node, const std::string&, ::accessibility::Span) override
        {
            switch (node.GetRole()) {
            case Role::Label:
                Notify(node, EVENT_OBJECT_NAMECHANGE, false);
                break;
            case Role::Entry:
                Notify(node, EVENT_OBJECT_VALUECHANGE, false);
                break;
            default:
                break; // a message line is announced once its handler has finished
            }
        }
        void StatesChanged(Node& node, unsigned) override
        {
            Notify(node, EVENT_OBJECT_STATECHANGE, false);
        }
        void CaretMoved(Node&, bool) override { }
        void BoundsChanged(Node& node) override { Notify(node, EVENT_OBJECT_LOCATIONCHANGE, true); }
        void FocusMoved() override { }
        // What a handler wrote, told once it has finished: MSAA has no event that carries words,
        // so each message line whose text the news holds (also when it stayed the same) is told
        // as renamed, and a screen reader reads it out.
        void Announce(Node& window, const std::string& news) override
        {
            for (FormWindow* form : FormWindow::All()) {
                if (&form->Owner().Accessible() != &window)
                    continue;
                const auto& members = form->Members();
                for (std::size_t i = 0; i < members.size(); ++i) {
                    Node& node = members[i].owner->Accessible();
                    if (node.GetRole() == Role::MessageLine && !node.Text().empty()
                        && news.find(node.Text()) != std::string::npos)
                        PostMessageW(form->Handle(), kAnnounce, static_cast<WPARAM>(i + 1), 0);
                }
            }
        }
        void Rejoin() override { }
        void Stop() override { }

    private:
        // The child id of the control behind a node, and its form's window; 0 for windows.
        static long Find(const Node& node, FormWindow*& window)
        {
            if (!node.Parent())
                return 0;
            for (FormWindow* form : FormWindow::All()) {
                const auto& members = form->Members();
                for (std::size_t i = 0; i < members.size(); ++i)
                    if (&members[i].owner->Accessible() == &node) {
                        window = form;
                        return static_cast<long>(i + 1);
                    }
            }
            return 0;
        }
        static void Notify(Node& node, DWORD event, bool drawnOnly)
        {
            FormWindow* window = nullptr;
            const long id = Find(node, window);
            if (!id)
                return;
            if (HWND own = ControlAt(*window, id)->window) {
                if (!drawnOnly)
                    NotifyWinEvent(event, own, OBJID_CLIENT, CHILDID_SELF);
                return;
            }
            NotifyWinEvent(event, window->Handle(), OBJID_CLIENT, id);
        }
    };

    EventSink g_sink;

} // namespace

::accessibility::Sink& Events() { return g_sink; }

LRESULT AnswerForForm(HWND form, WPARAM flags, LPARAM object)
{
    if (static_cast<LONG>(object) != OBJID_CLIENT || !Load().ready)
        return 0;
    return Answer(form, flags, [](HWND window) -> Object* { return new FormObject(window); });
}

LRESULT AnswerForControl(HWND control, WPARAM flags, LPARAM object)
{
    if (static_cast<LONG>(object) != OBJID_CLIENT || !Load().ready || !ChildPeer::Of(control))
        return 0;
    return Answer(control, flags, [](HWND window) -> Object* { return new ControlObject(window); });
}

void Posted(HWND form, UINT message, WPARAM w)
{
    FormWindow* window = FormWindow::Of(form);
    if (!window || window->Handle() != form)
        return;
    const Member* control = ControlAt(*window, static_cast<long>(w));
    if (!control)
        return;
    if (message == kAnnounce) {
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, form, OBJID_CLIENT, static_cast<LONG>(w));
    } else if (message == kDoAction) {
        control->owner->Accessible().DoAction();
    }
}

} // namespace win32::accessibility
