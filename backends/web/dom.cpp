// The page's events, each to its target, as one event's handling of the layer.
#include "backends/web/dom.h"

#include "components/backend.h"
#include "components/types.h"

#include <emscripten.h>

#include <vector>

namespace web {

namespace {

    // By number; a number is taken again once its target has gone (the page forgets it first).
    std::vector<Target*>& Targets()
    {
        static std::vector<Target*> targets { nullptr }; // 0 is no target
        return targets;
    }

} // namespace

Target::Target()
{
    std::vector<Target*>& targets = Targets();
    m_id = 0;
    for (std::size_t i = 1; i < targets.size() && !m_id; ++i)
        if (!targets[i])
            m_id = static_cast<int>(i);
    if (!m_id) {
        m_id = static_cast<int>(targets.size());
        targets.push_back(nullptr);
    }
    targets[static_cast<std::size_t>(m_id)] = this;
}

Target::~Target() { Targets()[static_cast<std::size_t>(m_id)] = nullptr; }

std::string Taken(int length)
{
    std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    qk_take(bytes.data());
    return bytes;
}

int Rgb(TColor colour) { return colour.r << 16 | colour.g << 8 | colour.b; }

} // namespace web

// The page's one way in. A number it no longer knows (a target that went while the event was on
// its way) is nobody's event.
extern "C" EMSCRIPTEN_KEEPALIVE int qk_event(int id, int event, int a, int b)
{
    std::vector<web::Target*>& targets = web::Targets();
    if (id <= 0 || static_cast<std::size_t>(id) >= targets.size() || !targets[id])
        return 0;
    int result = 0;
    backend::HandleEvent(
        [&] { result = targets[static_cast<std::size_t>(id)]->Handle(web::Event(event), a, b); });
    return result;
}
