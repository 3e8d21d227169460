"use strict";
// The benchmark's floor: the game played by hand-written JavaScript on the hand-written window,
// as the game itself plays it: the generator seeded from the local clock, the rounds, the
// conversions, the verdicts, the error box and the dialog keyboard. No layer, no WebAssembly.
(() => {
    const byId = (id) => document.getElementById(id);
    const guess = byId("guess"), tries = byId("tries"), comment = byId("comment");
    const circle = byId("circle");

    // The title: the file's name without its folder, cut off at its first ".", every character
    // after the first in lower case; a folder's address, or its default document, stands for the
    // page the build named.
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

    // The error box with a one-line message, laid out as the game lays it out.
    function showError(caption, message) {
        const font = Shell.font("MS Sans Serif", 11, false);
        const width = Shell.textWidth(font, message);
        const page = document.documentElement;
        const w = Math.max(width + 80, 150), h = 32 + 70;
        Shell.showBox({
            caption, lines: [message], font, lineHeight: 13,
            frame: { left: (page.clientWidth - w) >> 1, top: (page.clientHeight - h) >> 1,
                width: w, height: h },
            icon: { left: 16, top: 16, width: 32, height: 32 },
            text: { left: 60, top: 16, width, height: 32 },
            ok: { left: (w - 75) >> 1, top: h - 36, width: 75, height: 23 },
        });
    }
    const okButton = byId("BitBtn1"), playAgain = byId("PlayAgn"), closeButton = byId("BitBtn3");

    // The generator: a 64-bit linear congruential step, seeded with the clock count's low 32 bits.
    let state = 0n;
    const mask64 = (1n << 64n) - 1n;
    function nextRaw() {
        state = (state * 0x15A00004E35n + 1n) & mask64;
        return Number((state >> 32n) & 0x7FFFFFFFn);
    }
    const drawBelow = (n) => (n === 0 ? 0 : nextRaw() % n);

    // Days from 1970-01-01 in the proleptic Gregorian calendar.
    function daysFromEpoch(year, month, day) {
        const y = month <= 2 ? year - 1 : year;
        const era = Math.floor(y / 400);
        const yearOfEra = y - era * 400;
        const dayOfYear = Math.floor((153 * (month > 2 ? month - 3 : month + 9) + 2) / 5) + day - 1;
        const dayOfEra = yearOfEra * 365 + Math.floor(yearOfEra / 4) - Math.floor(yearOfEra / 100)
            + dayOfYear;
        return era * 146097 + dayOfEra - 719468;
    }
    const weekday = (y, m, d) => (((daysFromEpoch(y, m, d) + 4) % 7) + 7) % 7; // 0 = Sunday
    const firstSunday = (y, m) => 1 + ((7 - weekday(y, m, 1)) % 7);
    const lastSunday = (y, m, last) => last - weekday(y, m, last);
    // The fixed daylight-saving rule of the clock count, whatever the browser's zone says.
    function daylightSaving(t) {
        if (t.month > 4 && t.month < 10)
            return true;
        if (t.month === 4) {
            const start = t.year <= 1986 ? lastSunday(t.year, 4, 30) : firstSunday(t.year, 4);
            return t.day > start || (t.day === start && t.hour >= 2);
        }
        if (t.month === 10) {
            const end = lastSunday(t.year, 10, 31);
            return t.day < end || (t.day === end && t.hour < 2);
        }
        return false;
    }
    // Seconds of the local date and time counted as if from 1970 in one zone, plus 18000; no
    // range check, so years past 2038 seed as they come.
    function clockCount(t) {
        const count = daysFromEpoch(t.year, t.month, t.day) * 86400 + t.hour * 3600
            + t.minute * 60 + t.second + 18000;
        return daylightSaving(t) ? count - 3600 : count;
    }
    function seedFromClock() {
        const now = new Date();
        const count = clockCount({ year: now.getFullYear(), month: now.getMonth() + 1,
            day: now.getDate(), hour: now.getHours(), minute: now.getMinutes(),
            second: now.getSeconds() });
        state = BigInt.asUintN(32, BigInt(count));
    }

    // Conversions, and the failure the error box shows.
    class ConvertError extends Error {}
    function notAnInteger(text) {
        const length = Array.from(text).length;
        if (length + "'' is not a valid integer value".length > 4096)
            return new ConvertError("Format result longer than 4096 characters");
        return new ConvertError(`'${text}' is not a valid integer value`);
    }
    function strToInt(text) {
        let rest = text.replace(/^ +/, "");
        const hex = /^(0x|0X|\$|x|X)/.exec(rest);
        let value = 0;
        if (hex) {
            rest = rest.slice(hex[0].length);
            if (rest === "")
                throw notAnInteger(text);
            for (const c of rest) {
                const digit = /^[0-9a-fA-F]$/.test(c) ? parseInt(c, 16) : -1;
                if (digit < 0 || value > 0x0FFFFFFF)
                    throw notAnInteger(text);
                value = value * 16 + digit;
            }
            return value | 0; // all 32 bits count: "$FFFFFFFF" is -1
        }
        const negative = rest.startsWith("-");
        if (negative || rest.startsWith("+"))
            rest = rest.slice(1);
        if (rest === "")
            throw notAnInteger(text);
        for (const c of rest) {
            if (c < "0" || c > "9" || value > 214748364)
                throw notAnInteger(text);
            value = value * 10 + (c.charCodeAt(0) - 48);
        }
        if (value > 2147483647)
            throw notAnInteger(text);
        return negative ? -value : value;
    }

    // The controls' text: setting the text it has changes nothing.
    const setText = (field, text) => { if (field.value !== text) field.value = text; };
    const setCaption = (label, text) => { if (label.textContent !== text) label.textContent = text; };
    const colours = { white: "#fff", red: "#f00", green: "#008000" };
    function setColour(name) {
        const label = name[0].toUpperCase() + name.slice(1) + " circle";
        if (circle.getAttribute("aria-label") === label)
            return;
        circle.style.backgroundColor = colours[name];
        circle.setAttribute("aria-label", label);
    }

    // The hidden answer; a change draws it again from 1 to 100.
    let facit = "";
    function setFacit(text) {
        if (text === facit)
            return;
        facit = text;
        facitChange();
    }
    function facitChange() {
        seedFromClock();
        setFacit(String(drawBelow(100) + 1));
    }
    function formCreate() {
        setText(guess, "");
        seedFromClock();
        setFacit(String(drawBelow(101)));
    }
    function playAgainClick() {
        setColour("white");
        guess.focus();
        setText(guess, "");
        setCaption(comment, "");
        setText(tries, "0");
        seedFromClock();
        setFacit(String(drawBelow(101)));
    }
    const byTries = ["Did you cheat huh?!?", "Bet you can't do it again!",
        "Beginners luck I guess...", "Four tries, that's great!", "You are pretty good at this!",
        "Come on, you should do it in at least four guesses!",
        "Average, I know you can do better!", "Please try again, I know you will improve soon!",
        "Hmmm... not so good... give it another try!"];
    const thresholds = [[10, "Uh oh... when ya gonna give it up?"],
        [20, "Hahaha, you really suck at this!"], [50, "Bite me you pathetic loser!!!!!"],
        [75, "You still here? If so.. PLEASE go away!!!"],
        [101, "You're a total nutcase, go buy a calculator!"],
        [1000, "Please hold on while formatting C:"]];
    function showVerdict(n) {
        setColour("green");
        let text = n >= 1 && n <= 9 ? byTries[n - 1] : null;
        for (const [from, words] of thresholds)
            if (n >= from)
                text = words;
        if (text !== null)
            setCaption(comment, text);
    }
    function okClick() {
        const g = strToInt(guess.value), s = strToInt(facit), t = strToInt(tries.value);
        if (t === 2147483647)
            throw new ConvertError(`The number of tries cannot go above ${t}; press Play again `
                + "to start a new round");
        setText(tries, String(t + 1));
        if (g === s) {
            showVerdict(t + 1);
            setColour("green");
        } else {
            setCaption(comment, g < s ? "Wrong, too small!" : "Wrong, too big!");
            setColour("red");
        }
    }
    function close() {
        document.documentElement.dataset.state = "ended";
        Shell.end();
    }

    // Every handler runs here; a failure shows in the error box and the page goes on.
    function dispatch(handler) {
        try {
            handler();
        } catch (error) {
            if (!(error instanceof ConvertError))
                throw error;
            showError(title, error.message + ".");
        }
    }
    okButton.addEventListener("click", () => dispatch(okClick));
    playAgain.addEventListener("click", () => dispatch(playAgainClick));
    closeButton.addEventListener("click", close);
    Shell.onclose = close;

    // The dialog keyboard: Tab and Shift+Tab cycle the tab stops and never leave the window;
    // arrows move between the controls while a button has the focus; Enter presses the default
    // button from a field and the focused button otherwise; Alt and a button's letter press it,
    // and so does the letter alone on a button; Esc does nothing.
    const buttons = [okButton, playAgain, closeButton];
    const tabStops = [guess, okButton, playAgain, closeButton];
    const tabOrder = [guess, tries, okButton, playAgain, closeButton];
    const letters = { O: okButton, P: playAgain, C: closeButton };
    // The next control of the list from `from`, by the tab order, wrapping round.
    function step(list, from, by) {
        let at = tabOrder.indexOf(from);
        if (at < 0)
            at = by > 0 ? -1 : 0;
        do
            at = (at + by + tabOrder.length) % tabOrder.length;
        while (!list.includes(tabOrder[at]));
        tabOrder[at].focus();
    }
    document.addEventListener("keydown", (event) => {
        if (!byId("window") || byId("error-box").open)
            return;
        const focused = document.activeElement;
        const onButton = buttons.includes(focused);
        const letter = event.code.startsWith("Key") ? event.code.slice(3) : "";
        if (event.key === "Tab" && !event.ctrlKey && !event.altKey && !event.metaKey) {
            event.preventDefault();
            step(tabStops, focused, event.shiftKey ? -1 : 1);
        } else if (event.key === "Enter" && !event.shiftKey && !event.ctrlKey && !event.altKey) {
            event.preventDefault();
            (onButton ? focused : okButton).click();
        } else if (event.key === "Escape") {
            event.preventDefault();
        } else if (onButton && event.key.startsWith("Arrow") && !event.altKey && !event.ctrlKey) {
            event.preventDefault();
            step(tabOrder, focused, event.key === "ArrowRight" || event.key === "ArrowDown" ? 1 : -1);
        } else if (letters[letter] && !event.ctrlKey && !event.metaKey
                   && (event.altKey || onButton)) {
            event.preventDefault();
            letters[letter].click();
        }
    });
    // The button that Enter presses: the focused one, or OK while the focus is elsewhere.
    document.addEventListener("focusin", () => {
        const focused = document.activeElement;
        for (const button of buttons)
            button.classList.toggle("default", button === (buttons.includes(focused) ? focused
                : okButton));
    });
    // A paste keeps its first line only, as the desktop's fields do.
    for (const field of [guess, tries])
        field.addEventListener("paste", (event) => {
            const text = event.clipboardData.getData("text/plain");
            const line = text.split(/\r\n|\r|\n/, 1)[0];
            if (line === text)
                return;
            event.preventDefault();
            document.execCommand("insertText", false, line);
        });

    formCreate();
    Shell.ready.then(() => {
        guess.focus();
        document.documentElement.dataset.state = "running";
    });
})();
