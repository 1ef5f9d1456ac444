// The learner's settings: the colour scheme (the system's until they choose one) and the
// font size, kept in localStorage so the next visit starts with them.

const SCALES = [1, 1.25, 1.5, 1.75, 2];
const KEYS = { theme: "lernprogramme.theme", scale: "lernprogramme.fontScale" };
const darkQuery = matchMedia("(prefers-color-scheme: dark)");

/** localStorage may be refused (file://, privacy settings): then nothing is remembered. */
function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Not remembered, still applied.
  }
}

export class Preferences {
  constructor() {
    this.listeners = [];
    const theme = stored(KEYS.theme);
    this.chosenTheme = theme === "dark" || theme === "light" ? theme : null;
    const scale = Number(stored(KEYS.scale));
    this.scale = SCALES.includes(scale) ? scale : 1;
    darkQuery.addEventListener("change", () => {
      if (!this.chosenTheme) this.apply();
    });
    this.apply();
  }

  get theme() {
    return this.chosenTheme ?? (darkQuery.matches ? "dark" : "light");
  }

  /** Calls `listener(prefs)` now and after every change. */
  follow(listener) {
    this.listeners.push(listener);
    listener(this);
  }

  toggleTheme() {
    this.chosenTheme = this.theme === "dark" ? "light" : "dark";
    store(KEYS.theme, this.chosenTheme);
    this.apply();
  }

  /** One step larger (+1) or smaller (-1); false when there is no further step. */
  step(direction) {
    const index = SCALES.indexOf(this.scale) + direction;
    if (index < 0 || index >= SCALES.length) return false;
    this.scale = SCALES[index];
    store(KEYS.scale, String(this.scale));
    this.apply();
    return true;
  }

  get smallest() {
    return this.scale === SCALES[0];
  }

  get largest() {
    return this.scale === SCALES[SCALES.length - 1];
  }

  apply() {
    const root = document.documentElement;
    root.dataset.theme = this.theme;
    root.style.setProperty("--scale", String(this.scale));
    for (const listener of this.listeners) listener(this);
  }
}

/** Wires the header's controls to `prefs`. */
export function settingsControls(prefs, { smaller, larger, shown, theme }) {
  smaller.addEventListener("click", () => prefs.step(-1));
  larger.addEventListener("click", () => prefs.step(1));
  theme.addEventListener("click", () => prefs.toggleTheme());
  prefs.follow(() => {
    // An <output>: the new size is announced after a step.
    const text = `${Math.round(prefs.scale * 100)} %`;
    if (shown.textContent !== text) shown.textContent = text;
    // A disabled button would drop the focus to the page; it stays focusable and does nothing.
    smaller.setAttribute("aria-disabled", String(prefs.smallest));
    larger.setAttribute("aria-disabled", String(prefs.largest));
    theme.setAttribute("aria-pressed", String(prefs.theme === "dark"));
  });
}
