// The program chooser: one link per program, the current one marked. Moving through the
// links by keyboard starts nothing; following one names its program in the address.

export class ProgramChooser {
  /** `onChoose(name)` hears of a link followed by the learner, before the address changes. */
  constructor(nav, title, programs, onChoose) {
    this.title = title;
    this.links = new Map();
    const list = nav.querySelector("ul");
    for (const program of programs) {
      const link = document.createElement("a");
      link.href = `#${encodeURIComponent(program.name)}`;
      link.textContent = program.name;
      link.addEventListener("click", () => {
        if (program.name !== this.current) onChoose(program.name);
      });
      const item = document.createElement("li");
      item.append(link);
      list.append(item);
      this.links.set(program.name, { link, program });
    }
    this.current = null;
  }

  /** Marks `name` as the program shown; null for none (a fragment naming no program). */
  select(name) {
    this.current = name;
    if (!this.links.has(name)) this.title.textContent = "";
    for (const [other, { link, program }] of this.links) {
      if (other === name) {
        link.setAttribute("aria-current", "page");
        this.title.textContent = program.title;
      } else {
        link.removeAttribute("aria-current");
      }
    }
  }
}
