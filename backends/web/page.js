// The page's side of the web backend: the DOM elements of the windows, controls, the error box
// and the news line, made and changed as the backend asks (the qk_ functions, which C++ calls),
// and the page's events reported to the backend (qk_event). Each element is known to both sides
// by a number. Texts cross as UTF-8 bytes: C++ passes an address and a length; what the page
// hands back it leaves in `scratch`, which qk_take copies into memory C++ gave.
//
// The page keeps no rule of the game's layer: it reports every key to the backend, which asks
// the layer whether the focused control keeps it, and stops the browser's own handling only for
// keys the layer used.
mergeInto(LibraryManager.library, {
    $QK: "{ els: [], scratch: new Uint8Array(0), encoder: new TextEncoder(), " +
        "decoder: new TextDecoder(), replacing: false }",
    $QK__deps: ["$QKText", "$QKSend", "$QKPlace"],

    // The bytes at an address as text.
    $QKText: function(address, length) {
        return QK.decoder.decode(HEAPU8.subarray(address, address + length));
    },
    // An element's place in CSS pixels. Lengths go to the style as numbers (CSS Typed OM): made
    // into text, each would stay in the page's cache of numbers' texts, which then grows.
    $QKPlace: function(el, left, top, width, height) {
        const style = el.attributeStyleMap;
        style.set("left", CSS.px(left));
        style.set("top", CSS.px(top));
        style.set("width", CSS.px(width));
        style.set("height", CSS.px(height));
    },
    // Reports an event to the backend's target `id`; true when the backend used it.
    $QKSend: function(id, kind, a, b) {
        return _qk_event(id, kind, a || 0, b || 0) !== 0;
    },

    qk_take__deps: ["$QK"],
    qk_take: function(address) {
        HEAPU8.set(QK.scratch, address);
        QK.scratch = new Uint8Array(0);
    },

    // --- The page -------------------------------------------------------------------------------

    // The page's file as the program's path: its bytes as the address has them (the escapes
    // undone byte by byte, so that a name that is no UTF-8 stays what it is); a folder's address
    // or its default document stands for the page the build named.
    qk_program_path__deps: ["$QK"],
    qk_program_path: function() {
        let path = location.pathname;
        if (/\/(index\.html?)?$/i.test(path))
            path = "/" + (document.documentElement.dataset.title || "");
        QK.scratch = Uint8Array.from(path.match(/%[0-9a-f]{2}|[^]/gi),
            (part) => part.length === 3 ? parseInt(part.slice(1), 16) : part.charCodeAt(0) & 0xff);
        return QK.scratch.length;
    },
    // Unicode's own lower case, whatever the player's language; a character that lowers into
    // several (only U+0130) gives the first.
    qk_lower: function(c) {
        return String.fromCodePoint(c).toLowerCase().codePointAt(0);
    },
    qk_title: function(address, length) {
        document.title = QKText(address, length);
    },
    qk_work_area: function(out) {
        const page = document.documentElement;
        HEAP32.set([0, 0, page.clientWidth, page.clientHeight], out >> 2);
    },
    qk_text_width: function(name, nameLength, height, bold, address, length) {
        return Shell.textWidth(Shell.font(QKText(name, nameLength), height, bold),
            QKText(address, length));
    },
    qk_line_height: function(name, nameLength, height) {
        return Shell.lineHeight(QKText(name, nameLength), height);
    },
    qk_running: function() {
        document.documentElement.dataset.state = "running";
    },
    qk_end: function() {
        document.documentElement.dataset.state = "ended";
        Shell.end();
    },

    // --- Elements -------------------------------------------------------------------------------

    qk_remove__deps: ["$QK"],
    qk_remove: function(id) {
        const el = QK.els[id];
        if (el && el !== Shell.window)
            el.remove();
        delete QK.els[id];
    },
    qk_bounds__deps: ["$QK"],
    qk_bounds: function(id, left, top, width, height) {
        QKPlace(QK.els[id], left, top, width, height);
    },
    qk_visible__deps: ["$QK"],
    qk_visible: function(id, visible) {
        QK.els[id].hidden = !visible;
    },
    qk_focus__deps: ["$QK"],
    qk_focus: function(id) {
        const el = QK.els[id];
        el.focus({ preventScroll: true });
        // A field focused again after a modal dialog types nothing in Chromium until its
        // selection is set anew.
        if (el instanceof HTMLInputElement)
            el.setSelectionRange(el.selectionStart, el.selectionEnd, el.selectionDirection);
    },
    qk_has_focus__deps: ["$QK"],
    qk_has_focus: function(id) {
        return document.activeElement === QK.els[id];
    },
    // An attribute set, or removed for a negative length.
    qk_attribute__deps: ["$QK"],
    qk_attribute: function(id, name, nameLength, value, valueLength) {
        const el = QK.els[id];
        if (valueLength < 0)
            el.removeAttribute(QKText(name, nameLength));
        else
            el.setAttribute(QKText(name, nameLength), QKText(value, valueLength));
    },
    // The text a label shows, a window's caption, a field's value.
    qk_text__deps: ["$QK"],
    qk_text: function(id, address, length) {
        const el = QK.els[id], text = QKText(address, length);
        if (el === Shell.window)
            Shell.caption.textContent = text;
        else if (el instanceof HTMLInputElement)
            el.value = text;
        else
            el.textContent = text;
    },
    qk_font__deps: ["$QK"],
    qk_font: function(id, name, nameLength, height, bold, rgb) {
        const el = QK.els[id], style = el.style, family = QKText(name, nameLength);
        style.font = Shell.font(family, height, bold);
        el.attributeStyleMap.set("line-height", CSS.px(Shell.lineHeight(family, height)));
        style.color = "#" + (0x1000000 + rgb).toString(16).slice(1);
    },

    // --- Windows --------------------------------------------------------------------------------

    // The page's window, whose events go to the backend: those of its controls to theirs.
    qk_window__deps: ["$QK"],
    qk_window: function(id) {
        const win = Shell.window;
        QK.els[id] = win;
        // The control an event is for, or the window itself.
        const target = (event) => {
            for (let el = event.target; el && el !== win; el = el.parentNode)
                if (el.qk)
                    return el;
            return null;
        };
        const send = (event, kind, a, b) => {
            const el = target(event);
            return QKSend(el ? el.qk : id, kind, a, b);
        };
        const button = (event) => {
            const el = target(event);
            return el && el.localName === "button" ? el : null;
        };
        // Pushed while the mouse or Space holds a button down.
        const push = (el, down) => {
            if (el && el.qkDown !== down) {
                el.qkDown = down;
                QKSend(el.qk, 6, down);
            }
        };
        win.addEventListener("keydown", (event) => {
            // Keys an input method composes, and the system's own (Meta), are never the game's.
            if (event.isComposing || event.keyCode === 229 || event.metaKey)
                return;
            const names = ["Tab", "Enter", "Escape", "ArrowLeft", "ArrowRight", "ArrowUp",
                "ArrowDown", " "];
            let key = names.indexOf(event.key), letter = 0;
            if (key < 0) {
                key = 8;
                // The letter or digit on the key, whatever the shift state and layout.
                const found = /^[a-z0-9]$/i.test(event.key) ? event.key
                    : (/^(?:Key|Digit)(.)$/.exec(event.code) || [])[1];
                letter = found ? found.toUpperCase().charCodeAt(0) : 0;
            }
            const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0)
                | (event.altKey ? 4 : 0);
            if (send(event, 2, key | (letter << 8), modifiers))
                event.preventDefault();
            else if (event.key === " " && !event.repeat)
                push(button(event), 1);
        });
        win.addEventListener("keyup", (event) => {
            if (event.key === " ")
                push(button(event), 0);
        });
        win.addEventListener("pointerdown", (event) => {
            if (event.button === 0)
                push(button(event), 1);
        });
        for (const kind of ["pointerup", "pointercancel", "pointerout"])
            win.addEventListener(kind, (event) => push(button(event), 0));
        win.addEventListener("focusin", (event) => send(event, 0));
        win.addEventListener("focusout", (event) => send(event, 1));
        win.addEventListener("click", (event) => {
            if (button(event))
                send(event, 5);
        });
        win.addEventListener("input", (event) => {
            if (!QK.replacing)
                send(event, 3);
        });
        // A paste hands the clipboard's text to the layer, which decides what goes in. No more
        // of it than the field can hold crosses over: its first 2 × limit UTF-16 units hold at
        // least `limit` characters.
        win.addEventListener("paste", (event) => {
            const el = target(event);
            if (!el || !(el instanceof HTMLInputElement))
                return;
            event.preventDefault();
            const text = (event.clipboardData && event.clipboardData.getData("text/plain")) || "";
            QK.scratch = QK.encoder.encode(text.slice(0, 2 * Math.max(0, el.maxLength)));
            QKSend(el.qk, 4, QK.scratch.length);
        });
        // Fields take no dropped text, as on the desktop.
        for (const kind of ["dragover", "drop"])
            win.addEventListener(kind, (event) => event.preventDefault());
        // The keyboard stays where it is when the mouse goes down on what is no control; a
        // window that had lost it (to the page around it) takes it back, as a window clicked on
        // a desktop is activated.
        win.addEventListener("mousedown", (event) => {
            const el = target(event);
            if (el && (el instanceof HTMLInputElement || el.localName === "button"))
                return;
            event.preventDefault();
            if (!win.contains(document.activeElement))
                QKSend(id, 8);
        });
        Shell.onclose = () => QKSend(id, 7);
        // The page got the keyboard back (from another program, the browser's own controls).
        addEventListener("focus", () => {
            if (!win.contains(document.activeElement))
                QKSend(id, 8);
        });
    },
    qk_window_client__deps: ["$QK"],
    qk_window_client: function(id, width, height, rgb) {
        const style = Shell.client.style;
        Shell.client.attributeStyleMap.set("width", CSS.px(width));
        Shell.client.attributeStyleMap.set("height", CSS.px(height));
        style.backgroundColor = "#" + (0x1000000 + rgb).toString(16).slice(1);
        if (!Shell.window.hidden)
            Shell.fit();
    },
    // Shown: the controls in the order a reader meets them on the window, row by row.
    qk_window_show: function(id, shown) {
        if (!shown) {
            Shell.window.hidden = true;
            return;
        }
        const controls = [...Shell.client.children];
        const at = (el) => [parseInt(el.style.top) || 0, parseInt(el.style.left) || 0];
        controls.sort((a, b) => (at(a)[0] - at(b)[0]) || (at(a)[1] - at(b)[1]));
        Shell.client.append(...controls);
        Shell.show();
    },
    qk_window_showing: function(id) {
        return !Shell.window.hidden && Shell.window.isConnected;
    },
    qk_has_keyboard: function(id) {
        return document.hasFocus() && Shell.window.contains(document.activeElement);
    },
    qk_client_bounds: function(id, out) {
        const r = Shell.client.getBoundingClientRect();
        HEAP32.set([r.left, r.top, r.width, r.height].map(Math.round), out >> 2);
    },

    // --- Controls -------------------------------------------------------------------------------

    // A control of kind 0 label, 1 field, 2 shape or 3 button, its element id its name.
    qk_control__deps: ["$QK"],
    qk_control: function(id, kind, name, nameLength) {
        const el = document.createElement(["span", "input", "div", "button"][kind]);
        el.className = ["label", "edit", "shape", "button"][kind];
        el.id = QKText(name, nameLength);
        el.qk = id;
        if (kind === 1) {
            el.type = "text";
            el.autocomplete = "off";
            el.setAttribute("autocapitalize", "off");
            el.spellcheck = false;
        } else if (kind === 2) {
            el.setAttribute("role", "img");
            el.append(document.createElement("div"));
        } else if (kind === 3) {
            el.type = "button";
            // Its bevel, glyph, caption, the underline under its letter and its focus frame.
            const glyph = document.createElement("canvas");
            glyph.setAttribute("aria-hidden", "true");
            el.append(document.createElement("span"), glyph, document.createElement("span"),
                document.createElement("span"), document.createElement("span"));
            el.children[0].className = "bevel";
            el.children[1].className = "glyph";
            el.children[2].className = "caption";
            el.children[3].className = "underline";
            el.children[4].className = "focus";
        }
        Shell.client.append(el);
        QK.els[id] = el;
    },
    qk_field_limit__deps: ["$QK"],
    qk_field_limit: function(id, characters) {
        QK.els[id].maxLength = characters;
    },
    qk_field_value__deps: ["$QK"],
    qk_field_value: function(id) {
        QK.scratch = QK.encoder.encode(QK.els[id].value);
        return QK.scratch.length;
    },
    // The selection in UTF-16 units: its start, its end and whether the caret is at its start.
    qk_field_selection__deps: ["$QK"],
    qk_field_selection: function(id, out) {
        const el = QK.els[id];
        HEAP32.set([el.selectionStart, el.selectionEnd, el.selectionDirection === "backward"],
            out >> 2);
    },
    qk_field_select__deps: ["$QK"],
    qk_field_select: function(id, start, end, backward) {
        QK.els[id].setSelectionRange(start, end, backward ? "backward" : "forward");
    },
    // Replaces units [start, end) as typing would, into the browser's undo history where it can
    // (the field has the focus); reported by the backend itself, not by the input event.
    qk_field_replace__deps: ["$QK"],
    qk_field_replace: function(id, start, end, address, length) {
        const el = QK.els[id], text = QKText(address, length);
        QK.replacing = true;
        try {
            el.setSelectionRange(start, end);
            if (document.activeElement !== el || !document.execCommand("insertText", false, text))
                el.setRangeText(text, start, end, "end");
        } finally {
            QK.replacing = false;
        }
    },
    qk_shape__deps: ["$QK"],
    qk_shape: function(id, rgb, circle, left, top, width, height) {
        const fill = QK.els[id].firstChild, style = fill.style;
        QKPlace(fill, left, top, width, height);
        style.backgroundColor = "#" + (0x1000000 + rgb).toString(16).slice(1);
        style.borderRadius = circle ? "50%" : "0";
    },
    // A button's face: `face` holds default frame, pushed, the bevel, the glyph's place, the
    // caption's place, underline (from, to), focus frame and its place; then the caption's font.
    qk_button__deps: ["$QK"],
    qk_button: function(id, face, name, nameLength, address, length) {
        const el = QK.els[id], f = HEAP32.subarray(face >> 2, (face >> 2) + 25);
        const [bevel, glyph, caption, underline, focus] = el.children;
        const place = (part, at) => QKPlace(part, f[at], f[at + 1], f[at + 2], f[at + 3]);
        el.classList.toggle("default", f[0] !== 0);
        bevel.classList.toggle("pushed", f[1] !== 0);
        place(bevel, 2);
        place(glyph, 6);
        place(caption, 10);
        caption.textContent = QKText(address, length);
        const family = QKText(name, nameLength);
        caption.style.font = Shell.font(family, f[22], f[23]);
        caption.attributeStyleMap.set("line-height", CSS.px(f[13]));
        caption.style.color = "#" + (0x1000000 + f[24]).toString(16).slice(1);
        underline.hidden = !f[14];
        if (f[14]) {
            // Under the letter, one pixel below the baseline, as the desktop draws it.
            const below = Math.round(Shell.ascent(caption.style.font)) + 1;
            underline.attributeStyleMap.set("left", CSS.px(f[15]));
            underline.attributeStyleMap.set("top", CSS.px(f[11] + below));
            underline.attributeStyleMap.set("width", CSS.px(f[16] - f[15] + 1));
            underline.style.backgroundColor = caption.style.color;
        }
        focus.hidden = !f[17];
        place(focus, 18);
    },
    // The glyph's picture: 0xRRGGBB a pixel, row by row, -1 where it is transparent.
    qk_button_glyph__deps: ["$QK"],
    qk_button_glyph: function(id, pixels, width, height) {
        const canvas = QK.els[id].children[1];
        canvas.hidden = !pixels;
        if (!pixels)
            return;
        canvas.width = width;
        canvas.height = height;
        const image = new ImageData(width, height), data = image.data;
        const source = HEAP32.subarray(pixels >> 2, (pixels >> 2) + width * height);
        source.forEach((rgb, i) => {
            if (rgb >= 0)
                data.set([rgb >> 16, (rgb >> 8) & 255, rgb & 255, 255], 4 * i);
        });
        canvas.getContext("2d").putImageData(image, 0, 0);
    },

    // --- The error box and the news line ----------------------------------------------------------

    // Shows the box for the backend's target `id`: `layout` holds the font's height and bold,
    // the line height, then the client area on the page, the icon's, the text's and OK's places;
    // `lengths` the byte length of each of `count` lines, which follow each other at `lines`.
    qk_box: function(id, layout, name, nameLength, caption, captionLength, lines, lengths,
        count) {
        const l = HEAP32.subarray(layout >> 2, (layout >> 2) + 19);
        const rect = (at) => ({ left: l[at], top: l[at + 1], width: l[at + 2], height: l[at + 3] });
        const text = [];
        for (let i = 0, at = lines; i < count; ++i) {
            const length = HEAP32[(lengths >> 2) + i];
            text.push(QKText(at, length));
            at += length;
        }
        Shell.showBox({
            caption: QKText(caption, captionLength), lines: text,
            font: Shell.font(QKText(name, nameLength), l[0], l[1]), lineHeight: l[2],
            frame: rect(3), icon: rect(7), text: rect(11), ok: rect(15),
        }, () => QKSend(id, 9));
    },
    // What one event changed, said once by a screen reader: each news goes into the other of
    // two live regions, so that the same words twice are heard twice.
    qk_announce: function(address, length) {
        const regions = document.querySelectorAll(".news");
        const [next, last] = regions[0].textContent ? [regions[1], regions[0]]
            : [regions[0], regions[1]];
        last.textContent = "";
        next.textContent = QKText(address, length);
    },

    // --- Timers -----------------------------------------------------------------------------------

    qk_timer_start__deps: ["$QK"],
    qk_timer_start: function(id, milliseconds) {
        QK.els[id] = setTimeout(() => {
            delete QK.els[id];
            QKSend(id, 10);
        }, milliseconds);
    },
    qk_timer_stop__deps: ["$QK"],
    qk_timer_stop: function(id) {
        clearTimeout(QK.els[id]);
        delete QK.els[id];
    },
});
