// The IAccessible methods that take a child id, each called with a given one: for the tests
// that check what every method answers (intruder.exe from outside, the backend's own test from
// within the game's process).
#pragma once

#include <windows.h>

#include <oleacc.h>

#include <functional>
#include <vector>

// Each method that takes a child id, called with one (what it hands back released).
struct ChildIdCall {
    // The method's name as IAccessible spells it, so that a result can be traced to the call that
    // gave it.
    const char* name;
    // Hands back the method's own HRESULT unchanged, so S_FALSE stays distinct from S_OK; whatever
    // else the method answered is dropped. The object is only borrowed: no call here adds or
    // releases a reference to it.
    std::function<HRESULT(IAccessible*, VARIANT)> call;
};

inline HRESULT Freed(HRESULT hr, BSTR out)
{
    // SysFreeString accepts null, so a method that gave no string needs no check here.
    SysFreeString(out);
    return hr;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
inline const std::vector<ChildIdCall>& ChildIdCalls()
{
    using A = IAccessible;
    // The methods that read come first; those that can move the focus, act or change the object
    // come last, so a walk in order reads before it disturbs anything.
    static const std::vector<ChildIdCall> methods = {
        { "get_accName",
            [](A* a, VARIANT c) {
                BSTR s = nullptr;
                return Freed(a->get_accName(c, &s), s);
            } },
        { "get_accValue",
            [](A* a, VARIANT c) {
                BSTR s = nullptr;
                return Freed(a->get_accValue(c, &s), s);
            } },
        { "get_accDescription",
            [](A* a, VARIANT c) {
                BSTR s = nullptr;
                return Freed(a->get_accDescription(c, &s), s);
            } },
        { "get_accHelp",
            [](A* a, VARIANT c) {
                BSTR s = nullptr;
                return Freed(a->get_accHelp(c, &s), s);
            } },
        { "get_accHelpTopic",
            [](A* a, VARIANT c) {
                BSTR s = nullptr;
                long topic = 0;
                // Here the string comes before the child id, unlike in the other string getters.
                return Freed(a->get_accHelpTopic(&s, c, &topic), s);
            } },
        { "get_accKeyboardShortcut",
            [](A* a, VARIANT c) {
                BSTR s = nullptr;
                return Freed(a->get_accKeyboardShortcut(c, &s), s);
            } },
        { "get_accDefaultAction",
            [](A* a, VARIANT c) {
                BSTR s = nullptr;
                return Freed(a->get_accDefaultAction(c, &s), s);
            } },
        { "get_accRole",
            [](A* a, VARIANT c) {
                VARIANT v;
                // Marks the VARIANT empty, so that clearing it is valid even if the method fails
                // without writing to it.
                VariantInit(&v);
                const HRESULT hr = a->get_accRole(c, &v);
                // A role may come as a string instead of a number, and clearing frees that too.
                VariantClear(&v);
                return hr;
            } },
        { "get_accState",
            [](A* a, VARIANT c) {
                VARIANT v;
                VariantInit(&v);
                const HRESULT hr = a->get_accState(c, &v);
                VariantClear(&v);
                return hr;
            } },
        { "get_accChild",
            [](A* a, VARIANT c) {
                IDispatch* child = nullptr;
                const HRESULT hr = a->get_accChild(c, &child);
                // Success does not promise an object: a simple element gives S_FALSE and null, so
                // the pointer is tested, not the result.
                if (child)
                    child->Release();
                return hr;
            } },
        { "accLocation",
            [](A* a, VARIANT c) {
                long x = 0, y = 0, w = 0, h = 0;
                return a->accLocation(&x, &y, &w, &h, c);
            } },
        { "accNavigate",
            [](A* a, VARIANT c) {
                VARIANT v;
                VariantInit(&v);
                const HRESULT hr = a->accNavigate(NAVDIR_NEXT, c, &v);
                // The neighbour may be a plain child id or an object; clearing releases the
                // object's reference.
                VariantClear(&v);
                return hr;
            } },
        { "accSelect", [](A* a, VARIANT c) { return a->accSelect(SELFLAG_TAKEFOCUS, c); } },
        { "accDoDefaultAction", [](A* a, VARIANT c) { return a->accDoDefaultAction(c); } },
        { "put_accName",
            [](A* a, VARIANT c) {
                BSTR s = SysAllocString(L"renamed");
                const HRESULT hr = a->put_accName(c, s);
                // The string is an input and stays the caller's, so it is freed whether or not the
                // method accepted it.
                SysFreeString(s);
                return hr;
            } },
        { "put_accValue",
            [](A* a, VARIANT c) {
                // MSAA passes values as text, even numeric ones.
                BSTR s = SysAllocString(L"7");
                const HRESULT hr = a->put_accValue(c, s);
                SysFreeString(s);
                return hr;
            } },
    };
    return methods;
}
