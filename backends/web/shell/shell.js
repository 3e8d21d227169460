"use strict";
// The page around the window: the fonts, the window scaled to fit a narrow screen, the close box,
// the error box as the program lays it out, and the line shown once the game has ended. It sets
// no timer and asks for no animation frame: idle, the page runs nothing.
const Shell = (() => {
    const byId = (id) => document.getElementById(id);
    const windowElement = byId("window");
    const client = byId("client");
    const box = byId("error-box");

    // Every face of the page, loaded before any text is measured.
    const ready = Promise.all([...document.fonts].map((face) => face.load()))
        .then(() => document.fonts.ready, () => document.fonts.ready);

    // The font of a control: the classic face where the page has it at that size (the size is
    // the face's character height, one CSS pixel a strike pixel), Liberation Sans otherwise,
    // as on the desktop. The first family of a size that the page lacks is never matched.
    const classic = "MS Sans Serif";
    function font(name, height, bold) {
        const size = decimal(height);
        const families = name === classic ? [`"${classic} ${size}"`] : [`"${name}"`];
        families.push('"Liberation Sans"', "Arial", "Helvetica", "sans-serif");
        return `${bold ? "700" : "400"} ${size}px ${families.join(", ")}`;
    }
    // A whole number's decimal text, made digit by digit. The script engine keeps the texts of
    // the numbers it made into text in a small cache, which it makes 64 KB once two of them fall
    // into one place: a page that makes a few into text, beside the numbers its WebAssembly's
    // function names are made of, takes that at random. This page makes none.
    function decimal(number) {
        let text = "";
        do {
            text = String.fromCharCode(48 + (number % 10)) + text;
            number = Math.floor(number / 10);
        } while (number > 0);
        return text;
    }
    // A line's height in that font: the classic strike's cell where the page has the face
    // (data-faces: each family's line), else the fallback's ascent plus descent (Liberation
    // Sans: 0.905 + 0.212 of its size).
    const lines = JSON.parse(document.documentElement.dataset.faces || "{}");
    function lineHeight(name, height) {
        return (name === classic && lines[`${classic} ${height}`]) || Math.ceil(height * 1.117);
    }
    // Widths measured once: a window lays out the same few texts again and again.
    const measurer = document.createElement("canvas").getContext("2d");
    const measured = new Map();
    let measuring = "";
    function measure(cssFont, text) {
        const key = cssFont + "\n" + text;
        let metrics = measured.get(key);
        if (!metrics) {
            if (measuring !== cssFont)
                measurer.font = measuring = cssFont;
            metrics = measurer.measureText(text);
            if (measured.size > 1000)
                measured.clear();
            measured.set(key, metrics);
        }
        return metrics;
    }
    const textWidth = (cssFont, text) => Math.round(measure(cssFont, text).width);
    // How far the font's baseline lies below the top of its line.
    const ascent = (cssFont) => measure(cssFont, "").fontBoundingBoxAscent;

    // Narrower or lower than the window: the window scaled down to fit, never up.
    // The window's frame round its client area: its 4-pixel border, the title bar and the line
    // under it (shell.css).
    const frameWidth = 8, frameHeight = 27;
    function fit() {
        // Measured from the size the program gave the client area (else from the styles), not
        // from the layout, so that the first layout is the only one.
        const style = client.style.width ? client.style : getComputedStyle(client);
        const width = parseFloat(style.width) + frameWidth;
        const height = parseFloat(style.height) + frameHeight;
        if (!width || !height)
            return;
        // The layout viewport: a phone's visual one widens to take in what does not fit yet.
        const screen = document.documentElement;
        const room = Math.min((screen.clientWidth - 16) / width, (screen.clientHeight - 16) / height);
        const zoom = Math.max(0.25, Math.min(1, room));
        // Centred on a whole CSS pixel: a window at half a pixel would blur every edge.
        const left = Math.max(0, Math.floor((screen.clientWidth - 16 - width * zoom) / 2));
        // Lengths as numbers (CSS Typed OM), not text: see decimal() below.
        windowElement.style.zoom = zoom === 1 ? "1" : String(zoom);
        windowElement.attributeStyleMap.set("margin-left", CSS.px(left / zoom));
    }
    addEventListener("resize", fit);

    const closeBox = byId("window-close");
    closeBox.addEventListener("mousedown", (event) => event.preventDefault()); // keeps the focus
    closeBox.addEventListener("click", () => shell.onclose && shell.onclose());

    // The error box, laid out by the program: modal, the page behind inert until OK, Enter, Space,
    // Esc or its close box dismiss it. Then the keyboard goes back to the control that had it,
    // and the program hears of it at once, before any later event.
    let dismissed = null, returnFocus = null;
    const ok = byId("error-ok");
    function dismiss() {
        if (!box.open)
            return;
        box.close();
        const control = returnFocus, done = dismissed;
        returnFocus = dismissed = null;
        if (control && control.isConnected) {
            control.focus({ preventScroll: true });
            // A field focused again after a modal dialog takes no typed keys in Chromium until
            // its selection is set anew.
            if (control instanceof HTMLInputElement)
                control.setSelectionRange(control.selectionStart, control.selectionEnd,
                    control.selectionDirection);
        }
        if (done)
            done();
    }
    box.addEventListener("mousedown", (event) => {
        // A click on the box's own face would give the focus to the dialog itself, where Enter
        // presses nothing: the focus stays on OK.
        if (event.target !== ok)
            event.preventDefault();
    });
    box.addEventListener("keydown", (event) => {
        // The box's one control keeps the focus: Tab would leave for the browser's own controls.
        if (event.key === "Tab")
            event.preventDefault();
    });
    box.addEventListener("cancel", (event) => {
        event.preventDefault();
        dismiss();
    });
    ok.addEventListener("click", dismiss);
    byId("error-close").addEventListener("mousedown", (event) => event.preventDefault());
    byId("error-close").addEventListener("click", dismiss);
    // Shows the box as `layout` places it (caption, lines, font, lineHeight, and the places
    // frame: its client area on the page, icon, text and ok in that area); returns at once.
    // ondismissed runs as it is dismissed. Shown again while up, it shows the new layout.
    function showBox(layout, ondismissed) {
        const place = (el, r) => {
            for (const side of ["left", "top", "width", "height"])
                el.attributeStyleMap.set(side, CSS.px(r[side]));
        };
        byId("error-caption").textContent = layout.caption;
        const message = byId("error-message");
        message.replaceChildren(...layout.lines.map((line) => {
            const el = document.createElement("span");
            el.textContent = line;
            return el;
        }));
        message.style.font = layout.font;
        message.attributeStyleMap.set("line-height", CSS.px(layout.lineHeight));
        place(message, layout.text);
        place(byId("error-icon"), layout.icon);
        place(ok, layout.ok);
        ok.style.font = layout.font;
        const client = box.querySelector(".client");
        client.attributeStyleMap.set("width", CSS.px(layout.frame.width));
        client.attributeStyleMap.set("height", CSS.px(layout.frame.height));
        dismissed = ondismissed || null;
        if (!box.open) {
            // The page behind goes inert, out of a screen reader's reach, and comes back when
            // the box goes: its last news would then be heard again.
            for (const news of document.querySelectorAll(".news"))
                news.textContent = "";
            returnFocus = document.activeElement !== document.body ? document.activeElement : null;
            box.showModal();
        }
        // The frame round the client area, kept on the page.
        const frame = client.getBoundingClientRect(), outer = box.getBoundingClientRect();
        const left = Math.max(0, layout.frame.left - (frame.left - outer.left));
        box.attributeStyleMap.set("left", CSS.px(left));
        box.attributeStyleMap.set("top", CSS.px(Math.max(0, layout.frame.top - (frame.top - outer.top))));
        ok.focus();
    }

    // The window goes; one line says so and offers a new game (the page loaded afresh).
    function end() {
        if (box.open)
            box.close();
        windowElement.hidden = true;
        windowElement.remove();
        const ended = byId("ended");
        byId("ended-text").textContent = `${document.title} has ended.`;
        ended.hidden = false;
        byId("start-again").focus();
    }
    byId("start-again").addEventListener("click", () => location.reload());

    function show() {
        windowElement.hidden = false;
        fit();
    }
    if (!windowElement.hidden)
        fit();

    const shell = {
        ready, font, lineHeight, textWidth, ascent, fit, show, end, showBox,
        window: windowElement, client, caption: byId("window-caption"),
        onclose: null, // set by the program: what the close box does
    };
    return shell;
})();
