// The container's pictures beside the terminal: the one shown, its text for screen readers,
// and the timeline through every picture of the run so far. A picture is a line of the picture
// stream (pictures/PictureStream.h) with its DOT rendered: { step, label, call, lists, svg,
// errors }; this is the one module that reads its fields.
import { darkColour } from "./colours.js";

const parser = new DOMParser();
// No text of a picture is drawn smaller than this (CSS px, times the page's font scale); a
// picture that would need it smaller to fit scrolls in its panel instead.
const LEAST_TEXT_PX = 11;
// Graphviz measures in points; at its own size a point is 4/3 CSS px.
const PX_PER_POINT = 4 / 3;
const darkColours = new Map();

function darkOf(colour) {
  if (!darkColours.has(colour)) darkColours.set(colour, darkColour(colour));
  return darkColours.get(colour);
}

/** Gives each coloured element of `svg` its dark scheme colour, which the style sheet applies. */
function prepareDark(svg) {
  for (const element of svg.querySelectorAll("[fill], [stroke], text")) {
    for (const property of ["fill", "stroke"]) {
      // Text without a fill is black.
      const colour = element.getAttribute(property) ?? (property === "fill" && element.tagName === "text" ? "black" : null);
      const dark = colour && darkOf(colour);
      if (dark) {
        element.style.setProperty(`--dark-${property}`, dark);
        element.classList.add(`dark-${property}`);
      }
    }
  }
}

/** The smallest font size of `svg`'s text, in its own units. */
function leastFontSize(svg) {
  const sizes = [...svg.querySelectorAll("text")].map((text) => Number(text.getAttribute("font-size")) || 14);
  return sizes.length > 0 ? Math.min(...sizes) : 14;
}

/** A rendered picture's <svg>, parsed once; the text of the errors when rendering failed. */
function svgOf(picture) {
  if (picture.svg) {
    const doc = parser.parseFromString(picture.svg, "image/svg+xml");
    const svg = document.importNode(doc.documentElement, true);
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("focusable", "false");
    svg.dataset.leastFont = String(leastFontSize(svg));
    prepareDark(svg);
    return svg;
  }
  const failed = document.createElement("p");
  failed.className = "picture-error";
  failed.textContent = `Das Bild ließ sich nicht zeichnen: ${(picture.errors ?? []).join(" ")}`;
  return failed;
}

function list(className, heading, entries) {
  const title = document.createElement("p");
  title.textContent = entries.length === 0 ? `${heading} (leer)` : heading;
  const items = document.createElement("ol");
  items.className = className;
  for (const entry of entries) {
    const item = document.createElement("li");
    item.textContent = entry;
    items.append(item);
  }
  return [title, items];
}

/** What a screen reader hears before each named list of a picture, in the order they are read. */
const LIST_HEADINGS = {
  slots: "Die Plätze des Stacks, unten zuerst:",
  next: "Die Elemente entlang next:",
  prev: "Die Elemente entlang prev:",
};

/** The text alternative: the caption, then the picture's named lists (the records along next and along prev, or a stack's slots). */
function textOf(picture, index) {
  const parts = [];
  const caption = document.createElement("p");
  caption.className = "caption";
  caption.textContent = `Bild ${index + 1}: ${picture.label}`;
  parts.push(caption);
  const lists = picture.lists ?? {};
  for (const [name, heading] of Object.entries(LIST_HEADINGS)) {
    if (Object.hasOwn(lists, name)) parts.push(...list(name, heading, lists[name]));
  }
  return parts;
}

export class PictureView {
  constructor(panel, prefs) {
    this.panel = panel;
    this.prefs = prefs;
    this.whole = false;
    this.wholeButton = panel.querySelector("#picture-whole");
    this.picture = panel.querySelector("#picture-drawing");
    this.text = panel.querySelector("#picture-text");
    this.slider = panel.querySelector("#timeline-slider");
    this.label = panel.querySelector("#timeline-label");
    this.back = panel.querySelector("#timeline-back");
    this.forward = panel.querySelector("#timeline-forward");
    this.back.addEventListener("click", () => this.show(this.index - 1));
    this.forward.addEventListener("click", () => this.show(this.index + 1));
    this.slider.addEventListener("input", () => this.show(Number(this.slider.value)));
    this.wholeButton.addEventListener("click", () => {
      this.whole = !this.whole;
      this.wholeButton.setAttribute("aria-pressed", String(this.whole));
      this.fit();
    });
    let width = 0;
    new ResizeObserver(() => {
      if (this.picture.clientWidth !== width) {
        width = this.picture.clientWidth;
        this.fit();
      }
    }).observe(this.picture);
    prefs?.follow(() => this.fit());
    this.clear(false);
  }

  /**
   * Sizes the picture shown: as drawn, shrunk to the panel's width while its text stays
   * legible, scrolling in the panel beyond that; the whole picture shrinks to the panel.
   */
  fit() {
    const svg = this.picture.querySelector("svg");
    if (svg) {
      const { width, height } = svg.viewBox.baseVal;
      const scale = this.prefs?.scale ?? 1;
      const natural = PX_PER_POINT * scale;
      const room = this.picture.clientWidth / width;
      let pxPerUnit;
      if (this.whole) {
        pxPerUnit = Math.min(natural, room, (innerHeight * 0.7) / height);
      } else {
        pxPerUnit = Math.max((LEAST_TEXT_PX * scale) / Number(svg.dataset.leastFont), Math.min(natural, room));
      }
      svg.setAttribute("width", `${width * pxPerUnit}px`);
      svg.setAttribute("height", `${height * pxPerUnit}px`);
    }
    // A panel that scrolls is reached and scrolled by keys.
    const scrolls = this.picture.scrollWidth > this.picture.clientWidth || this.picture.scrollHeight > this.picture.clientHeight;
    if (scrolls) {
      this.picture.tabIndex = 0;
      this.picture.setAttribute("role", "region");
      this.picture.setAttribute("aria-label", "Bild, mit den Pfeiltasten zu verschieben");
    } else {
      this.picture.removeAttribute("tabindex");
      this.picture.removeAttribute("role");
      this.picture.removeAttribute("aria-label");
    }
  }

  /** Empties the timeline; `shown` tells whether the program draws pictures at all. */
  clear(shown) {
    this.pictures = [];
    this.index = -1;
    this.panel.hidden = !shown;
    this.picture.replaceChildren();
    this.text.replaceChildren();
    this.fit();
    this.label.textContent = "Noch kein Bild";
    this.update();
  }

  /** Appends pictures of the run; follows them when the latest one was on show. */
  add(pictures) {
    if (pictures.length === 0) return;
    const following = this.index === this.pictures.length - 1;
    for (const picture of pictures) this.pictures.push({ ...picture, element: null });
    if (following) this.show(this.pictures.length - 1);
    else this.update();
  }

  show(index) {
    if (index < 0 || index >= this.pictures.length) return;
    this.index = index;
    const picture = this.pictures[index];
    picture.element ??= svgOf(picture);
    this.picture.replaceChildren(picture.element);
    this.text.replaceChildren(...textOf(picture, index));
    this.fit();
    this.update();
  }

  update() {
    const count = this.pictures.length;
    if (this.index >= 0) {
      this.label.textContent = `${this.index + 1} / ${count}: ${this.pictures[this.index].label}`;
      this.slider.setAttribute("aria-valuetext", `Bild ${this.index + 1} von ${count}`);
    } else {
      this.slider.removeAttribute("aria-valuetext");
    }
    this.slider.max = String(Math.max(0, count - 1));
    this.slider.value = String(Math.max(0, this.index));
    this.slider.disabled = count < 2;
    // A button that goes disabled under the focus would drop it to the page's start.
    const focused = document.activeElement;
    this.back.disabled = this.index <= 0;
    this.forward.disabled = this.index >= count - 1;
    if ((focused === this.back || focused === this.forward) && focused.disabled) (this.slider.disabled ? this.wholeButton : this.slider).focus();
  }
}
