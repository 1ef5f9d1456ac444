// The container's pictures beside the terminal: the one shown, its text for screen readers,
// and the timeline through every picture of the run so far.

const parser = new DOMParser();

/** A rendered picture's <svg>, parsed once; the text of the errors when rendering failed. */
function svgOf(picture) {
  if (picture.svg) {
    const doc = parser.parseFromString(picture.svg, "image/svg+xml");
    const svg = document.importNode(doc.documentElement, true);
    svg.setAttribute("aria-hidden", "true");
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

/** The text alternative: the records along `next` and along `prev`, or a stack's slots. */
function textOf(picture, index) {
  const parts = [];
  const caption = document.createElement("p");
  caption.className = "caption";
  caption.textContent = `Bild ${index + 1}: ${picture.label}`;
  parts.push(caption);
  if (picture.slots) parts.push(...list("slots", "Die Plätze des Stacks, unten zuerst:", picture.slots));
  if (picture.next) parts.push(...list("next", "Die Elemente entlang next:", picture.next));
  if (picture.prev) parts.push(...list("prev", "Die Elemente entlang prev:", picture.prev));
  return parts;
}

export class PictureView {
  constructor(panel) {
    this.panel = panel;
    this.picture = panel.querySelector("#picture-drawing");
    this.text = panel.querySelector("#picture-text");
    this.slider = panel.querySelector("#timeline-slider");
    this.label = panel.querySelector("#timeline-label");
    this.back = panel.querySelector("#timeline-back");
    this.forward = panel.querySelector("#timeline-forward");
    this.back.addEventListener("click", () => this.show(this.index - 1));
    this.forward.addEventListener("click", () => this.show(this.index + 1));
    this.slider.addEventListener("input", () => this.show(Number(this.slider.value)));
    this.clear(false);
  }

  /** Empties the timeline; `shown` tells whether the program draws pictures at all. */
  clear(shown) {
    this.pictures = [];
    this.index = -1;
    this.panel.hidden = !shown;
    this.picture.replaceChildren();
    this.text.replaceChildren();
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
    this.update();
  }

  update() {
    const count = this.pictures.length;
    if (this.index >= 0) {
      this.label.textContent = `${this.index + 1} / ${count}: ${this.pictures[this.index].label}`;
    }
    this.slider.max = String(Math.max(0, count - 1));
    this.slider.value = String(Math.max(0, this.index));
    this.slider.disabled = count < 2;
    this.back.disabled = this.index <= 0;
    this.forward.disabled = this.index >= count - 1;
  }
}
