// The browser terminal as the page sets it up: as wide as its panel, in the page's colours
// and font size, readable by screen readers, and Tab left to the browser.
import { Terminal } from "../../vendor/xterm/xterm.js";
import { FitAddon } from "../../vendor/xterm-fit/addon-fit.js";

const FONT_SIZE = 14;
const ROWS = 30;
const THEMES = {
  light: { background: "#ffffff", foreground: "#1a1a1a", cursor: "#1a1a1a", cursorAccent: "#ffffff", selectionBackground: "#b4d5fe", selectionForeground: "#000000" },
  dark: { background: "#0d0d0d", foreground: "#e8e8e8", cursor: "#e8e8e8", cursorAccent: "#0d0d0d", selectionBackground: "#3a5f8f", selectionForeground: "#ffffff" },
};

Terminal.strings.promptLabel = "Eingabe für das Programm";
Terminal.strings.tooMuchOutput = "Zu viel Ausgabe zum Vorlesen; die Zeilen des Terminals einzeln lesen";

/** Opens a terminal in `element`; it follows `prefs` and refits when its panel's width changes. */
export function openTerminal(element, prefs) {
  const term = new Terminal({
    cols: 80,
    rows: ROWS,
    scrollback: 100000,
    convertEol: true,
    cursorBlink: !matchMedia("(prefers-reduced-motion: reduce)").matches,
    fontFamily: "DejaVu Sans Mono, Liberation Mono, monospace",
    fontSize: FONT_SIZE,
    // The rows as text in the accessibility tree, what is written announced.
    screenReaderMode: true,
  });
  // The programs read lines and none needs a tab: Tab and Shift+Tab move the focus on.
  term.attachCustomKeyEventHandler((event) => event.key !== "Tab");
  const fit = new FitAddon();
  term.loadAddon(fit);
  term.open(element);
  typedWithoutKeys(term);

  const refit = () => {
    const size = fit.proposeDimensions();
    // Only the width follows the panel: the rows stay, the page scrolls as it is.
    if (size && Number.isFinite(size.cols) && size.cols !== term.cols) term.resize(Math.max(2, size.cols), ROWS);
  };
  let pending = 0;
  new ResizeObserver(() => {
    cancelAnimationFrame(pending);
    pending = requestAnimationFrame(refit);
  }).observe(element);
  prefs.follow(({ scale, theme }) => {
    term.options.fontSize = Math.round(FONT_SIZE * scale);
    term.options.theme = THEMES[theme];
    refit();
  });
  refit();
  return term;
}

/**
 * In screen reader mode the terminal leaves text that arrives without a key (an on-screen
 * keyboard's word, an emoji picker, dictation) in its textarea. It is handed on here, under
 * the rule the terminal itself applies outside that mode: inserted text while no key is down.
 */
function typedWithoutKeys(term) {
  const keysDown = new Set();
  term.textarea.addEventListener("keydown", (event) => keysDown.add(event.code), true);
  term.textarea.addEventListener("keyup", (event) => keysDown.delete(event.code), true);
  term.textarea.addEventListener("blur", () => keysDown.clear());
  term.textarea.addEventListener("input", (event) => {
    if (event.inputType === "insertText" && event.data && !event.isComposing && keysDown.size === 0) {
      term.input(event.data, true);
      term.textarea.value = "";
    }
  });
}
