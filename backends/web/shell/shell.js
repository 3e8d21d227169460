"use strict";
// The page around the window: its title by the program's rule, the fonts, the window scaled to
// fit a narrow screen, the close box, the error box, and the line shown once the game has ended.
// It sets no timer and asks for no animation frame: idle, the page runs nothing.
const Shell = (() => {
    const byId = (id) => document.getElementById(id);
    const windowElement = byId("window");
    const client = byId("client");
    const box = byId("error-box");

    // The program's title: the file's name without its folder, cut off at its first ".", every
    // character after the first in lower case. A folder's address, or its default document,
    // stands for the page the build named.
    function titleFrom(path, fallback) {
        let name = path.slice(path.lastIndexOf("/") + 1);
        try {
            name = decodeURIComponent(name);
        } catch (_) {
            // A malformed escape: the name as it stands.
        }
        if (name === "" || /^index\.html?$/i.test(name))
            return fallback;
        const [first = "", ...rest] = Array.from(name.slice(0, (name + ".").indexOf(".")));
        return first + rest.join("").toLowerCase();
    }
    const title = titleFrom(location.pathname, document.documentElement.dataset.title || "");
    document.title = title;

    // Every face of the page, loaded before any text is measured.
    const ready = Promise.all([...document.fonts].map((face) => face.load()))
        .then(() => document.fonts.ready, () => document.fonts.ready);

    // The font of a control: the classic face where the page has it at that size (the size is
    // the face's character height, one CSS pixel a strike pixel), Liberation Sans otherwise,
    // as on the desktop. The first family of a size that the page lacks is never matched.
    const classic = "MS Sans Serif";
    function font(name, height, bold) {
        const weight = bold ? 700 : 400;
        const families = name === classic ? [`"${classic} ${height}"`] : [`"${name}"`];
        families.push('"Liberation Sans"', "Arial", "Helvetica", "sans-serif");
        return `${weight} ${height}px ${families.join(", ")}`;
    }
    // A line's height in that font: the classic strike's cell where the page has the face
    // (data-faces: each family's line), else the fallback's ascent plus descent (Liberation
    // Sans: 0.905 + 0.212 of its size).
    const lines = JSON.parse(document.documentElement.dataset.faces || "{}");
    function lineHeight(name, height) {
        return (name === classic && lines[`${classic} ${height}`]) || Math.ceil(height * 1.117);
    }
    const measurer = document.createElement("canvas").getContext("2d");
    function textWidth(cssFont, text) {
        measurer.font = cssFont;
        return Math.round(measurer.measureText(text).width);
    }

    // Narrower or lower than the window: the window scaled down to fit, never up.
    function fit() {
        const style = document.documentElement.style;
        style.setProperty("--zoom", "1");
        style.setProperty("--left", "0px");
        const width = windowElement.offsetWidth, height = windowElement.offsetHeight;
        if (!width || !height)
            return;
        // The layout viewport: a phone's visual one widens to take in what does not fit yet.
        const screen = document.documentElement;
        const room = Math.min((screen.clientWidth - 16) / width, (screen.clientHeight - 16) / height);
        const zoom = Math.max(0.25, Math.min(1, room));
        style.setProperty("--zoom", String(zoom));
        // Centred on a whole CSS pixel: a window at half a pixel would blur every edge.
        const left = Math.max(0, Math.floor((screen.clientWidth - 16 - width * zoom) / 2));
        style.setProperty("--left", `${left / zoom}px`);
    }
    addEventListener("resize", fit);

    const closeBox = byId("window-close");
    closeBox.addEventListener("mousedown", (event) => event.preventDefault()); // keeps the focus
    closeBox.addEventListener("click", () => shell.onclose && shell.onclose());

    // The error box. Modal: the page behind is inert until OK, Enter, Esc or its close box.
    let dismissed = null, returnFocus = null;
    box.addEventListener("mousedown", (event) => {
        // A click on the box's own face would give the focus to the dialog itself, where Enter
        // presses nothing: the focus stays on OK.
        if (event.target !== byId("error-ok"))
            event.preventDefault();
    });
    box.addEventListener("keydown", (event) => {
        // The box's one control keeps the focus: Tab would leave for the browser's own controls.
        if (event.key === "Tab")
            event.preventDefault();
    });
    byId("error-ok").addEventListener("click", () => box.close());
    byId("error-close").addEventListener("mousedown", (event) => event.preventDefault());
    byId("error-close").addEventListener("click", () => box.close());
    box.addEventListener("close", () => {
        const control = returnFocus;
        returnFocus = null;
        if (control && control.isConnected) {
            control.focus();
            // A field focused again after a modal dialog takes no typed keys in Chromium until
            // its selection is set anew.
            if (control instanceof HTMLInputElement)
                control.setSelectionRange(control.selectionStart, control.selectionEnd,
                    control.selectionDirection);
        }
        const done = dismissed;
        dismissed = null;
        if (done)
            done();
    });
    // Shows the box with the title and message; returns at once. ondismissed runs once the
    // player has dismissed it, after the keyboard went back to the control that had it.
    function showError(caption, message, ondismissed) {
        byId("error-caption").textContent = caption;
        byId("error-message").textContent = message;
        dismissed = ondismissed || null;
        returnFocus = document.activeElement !== document.body ? document.activeElement : null;
        box.showModal();
        // On whole pixels: the message beside the icon's middle, rounded down as the desktop
        // rounds, and the box in the middle of the page.
        const lines = byId("error-message");
        lines.style.marginTop = "0px";
        lines.style.marginTop = `${Math.max(0, Math.floor((32 - lines.offsetHeight) / 2))}px`;
        box.style.margin = "0";
        box.style.left = `${Math.floor((document.documentElement.clientWidth - box.offsetWidth) / 2)}px`;
        box.style.top = `${Math.floor((document.documentElement.clientHeight - box.offsetHeight) / 2)}px`;
        box.style.right = box.style.bottom = "auto";
        byId("error-ok").focus();
    }

    // The window goes; one line says so and offers a new game (the page loaded afresh).
    function end() {
        if (box.open)
            box.close();
        windowElement.hidden = true;
        windowElement.remove();
        const ended = byId("ended");
        byId("ended-text").textContent = `${title} has ended.`;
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
        title, titleFrom, ready, font, lineHeight, textWidth, fit, show, end, showError,
        window: windowElement, client, caption: byId("window-caption"),
        glyphs: JSON.parse(document.documentElement.dataset.glyphs || "{}"),
        onclose: null, // set by the program: what the close box does
    };
    return shell;
})();
