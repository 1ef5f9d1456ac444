// The code beside the run: the program's "read first" files (programs.json `sources`, copied
// to src/<path> by the build), read-only with C++ highlighting, the member function the step
// on show called marked in them, and the program's short explanation (`about`). Both come
// with the program's entry; a program without them shows no panel.

/** CodeMirror, bundled into one module by vendor-build.mjs; loaded once a panel shows code. */
let codemirror = null;
const loadCodemirror = () => (codemirror ??= import("../vendor/codemirror/codemirror.js"));

/** `text` with comments, strings and character literals blanked, so braces inside them do not count. */
function codeOnly(text) {
  return text.replace(/\/\/[^\n]*|\/\*[\s\S]*?\*\/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'/g, (part) => part.replace(/[^\n]/g, " "));
}

/** The offset just past the brace that closes the one at `open`, or -1. */
function closingBrace(code, open) {
  let depth = 0;
  for (let i = open; i < code.length; i++) {
    if (code[i] === "{") depth++;
    else if (code[i] === "}" && --depth === 0) return i + 1;
  }
  return -1;
}

/**
 * Where `pattern` (a RegExp with the g flag, ending at a name's "(") finds a definition in
 * `code`: its first character and the end of its body; null when it finds declarations only.
 */
function definitionOf(code, pattern, from = 0, to = code.length) {
  pattern.lastIndex = from;
  for (let match = pattern.exec(code); match && match.index < to; match = pattern.exec(code)) {
    const rest = code.slice(pattern.lastIndex, to);
    const body = rest.search(/[{;]/);
    if (body === -1 || rest[body] !== "{") continue;
    const end = closingBrace(code, pattern.lastIndex + body);
    if (end !== -1) return { start: match.index + match[1].length, end };
  }
  return null;
}

const escaped = (name) => name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/**
 * The definition of `call` ("Class::member") in `text`: out of the class (`Class::member(`),
 * or inside the class's body, as a template's members are. Returns { from, to } offsets.
 */
export function findDefinition(text, call) {
  const [owner, member] = call.split("::");
  const code = codeOnly(text);
  const outside = definitionOf(code, new RegExp(`(^|[^\\w:])${escaped(owner)}::${escaped(member)}\\s*\\(`, "gm"));
  if (outside) return { from: outside.start, to: outside.end };
  const klass = new RegExp(`\\b(?:class|struct)\\s+${escaped(owner)}\\b[^;{]*\\{`, "g").exec(code);
  if (!klass) return null;
  const open = klass.index + klass[0].length - 1;
  const inside = definitionOf(code, new RegExp(`(^|[^\\w:~.>])${escaped(member)}\\s*\\(`, "gm"), open + 1, closingBrace(code, open));
  return inside && { from: inside.start, to: inside.end };
}

export class SourcePanel {
  /** `fileUrl(path)` is the URL of a file of the site. */
  constructor(panel, fileUrl) {
    this.panel = panel;
    this.fileUrl = fileUrl;
    this.about = panel.querySelector("#about");
    this.tabs = panel.querySelector("#source-tabs");
    this.caption = panel.querySelector("#source-call");
    this.host = panel.querySelector("#source-view");
    this.files = [];
    this.view = null;
    this.shows = 0;
    this.call = undefined;
    this.marking = Promise.resolve();
  }

  /** File `path` of the site read by `read(response)`, or null when the site has none. */
  fetched(path, read) {
    return Promise.resolve()
      .then(() => fetch(this.fileUrl(path)))
      .then((response) => (response.ok ? read(response) : null))
      .catch(() => null);
  }

  /**
   * Shows `program`'s explanation and files (its programs.json entry's `about` and `sources`)
   * once `ready` (the program's loading) is done.
   */
  async show(program, ready) {
    const shown = ++this.shows;
    this.call = undefined;
    this.pendingCall = undefined;
    this.panel.hidden = true;
    this.files = [];
    this.caption.textContent = "";
    this.view?.destroy();
    this.view = null;
    await ready.catch(() => {});
    if (shown !== this.shows || !program) return;
    const paragraphs = (program.about ?? "").split(/\n\s*\n/).filter((text) => text.trim() !== "");
    this.about.replaceChildren(
      ...paragraphs.map((text) => {
        const p = document.createElement("p");
        p.textContent = text.trim();
        return p;
      }),
    );
    const sources = program.sources ?? [];
    const texts = await Promise.all(sources.map((path) => this.fetched(`src/${path}`, (response) => response.text())));
    const cm = sources.length > 0 ? await loadCodemirror() : null;
    if (shown !== this.shows) return;
    this.files = sources.map((path, index) => ({ path, text: texts[index], state: null }));
    this.tabs.replaceChildren(
      ...this.files.map((file, index) => {
        const tab = document.createElement("button");
        tab.type = "button";
        tab.textContent = file.path.split("/").pop();
        tab.title = file.path;
        tab.addEventListener("click", () => this.open(index));
        return tab;
      }),
    );
    this.panel.hidden = paragraphs.length === 0 && this.files.length === 0;
    if (cm) await this.open(0);
    if (shown === this.shows && this.pendingCall !== undefined) this.mark(this.pendingCall);
  }

  /** The editor state of file `index`, made once: read-only C++ with a field for the mark. */
  stateOf(index) {
    const cm = this.cm;
    const file = this.files[index];
    file.state ??= cm.EditorState.create({
      doc: file.text ?? `// ${file.path} ließ sich nicht laden.`,
      extensions: [
        cm.lineNumbers(),
        cm.cpp(),
        cm.syntaxHighlighting(highlightStyle(cm)),
        cm.EditorState.readOnly.of(true),
        cm.EditorView.editable.of(false),
        cm.EditorView.contentAttributes.of({ id: "source-code", tabindex: "0", "aria-label": `Quelltext ${file.path}` }),
        markField(cm),
      ],
    });
    return file.state;
  }

  /** Shows file `index` in the editor. */
  async open(index) {
    this.cm = await loadCodemirror();
    this.openLoaded(index);
  }

  openLoaded(index) {
    if (!this.files[index]) return;
    const state = this.stateOf(index);
    if (this.view) this.view.setState(state);
    else this.view = new this.cm.EditorView({ state, parent: this.host });
    this.current = index;
    for (const [i, tab] of [...this.tabs.children].entries()) tab.setAttribute("aria-pressed", String(i === index));
  }

  /** The numbers of the lines marked in the file on show. */
  markedLines() {
    const numbers = [];
    const marks = this.view?.state.field(field, false);
    for (let cursor = marks?.iter(); cursor?.value; cursor.next()) numbers.push(this.view.state.doc.lineAt(cursor.from).number);
    return numbers;
  }

  /**
   * Marks the definition of `call` ("List::enqueuehead") and shows its file; no mark when the
   * step called nothing. Before the files are shown, the call waits for them.
   */
  mark(call) {
    call ??= null;
    this.pendingCall = call;
    if (this.view === null || call === this.call) return;
    this.call = call;
    let found = -1;
    let range = null;
    for (const [index, file] of this.files.entries()) {
      range = call !== null && file.text !== null ? findDefinition(file.text, call) : null;
      if (range) {
        found = index;
        break;
      }
    }
    const effect = markEffect(this.cm);
    for (const [index, file] of this.files.entries()) {
      if (file.state === null && index !== found) continue;
      file.state = this.stateOf(index).update({ effects: effect.of(index === found ? range : null) }).state;
    }
    this.openLoaded(found === -1 ? this.current : found);
    if (found === -1) {
      this.caption.textContent = call === null ? "" : `Zuletzt aufgerufen: ${call}`;
      return;
    }
    const doc = this.files[found].state.doc;
    const lines = `${doc.lineAt(range.from).number}–${doc.lineAt(range.to).number}`;
    this.caption.textContent = `Zuletzt aufgerufen: ${call} (${this.files[found].path}, Zeilen ${lines})`;
    this.view.dispatch({ effects: this.cm.EditorView.scrollIntoView(range.from, { y: "start", yMargin: 24 }) });
  }
}

// Made once for the bundle: a module's namespace takes no properties of ours.
let style = null;
let effect = null;
let field = null;

/** The colours are the page's (style.css --code-*): they follow its scheme at 4.5:1 or more. */
function highlightStyle(cm) {
  const { tags } = cm;
  style ??= cm.HighlightStyle.define([
    { tag: tags.keyword, color: "var(--code-keyword)" },
    { tag: [tags.typeName, tags.className], color: "var(--code-type)" },
    { tag: [tags.string, tags.character], color: "var(--code-string)" },
    { tag: [tags.number, tags.bool], color: "var(--code-number)" },
    { tag: tags.comment, color: "var(--code-comment)", fontStyle: "italic" },
    { tag: [tags.processingInstruction, tags.macroName], color: "var(--code-directive)" },
    { tag: tags.definition(tags.function(tags.variableName)), color: "var(--code-directive)" },
  ]);
  return style;
}

/** The effect that sets the marked range ({ from, to } or null). */
function markEffect(cm) {
  effect ??= cm.StateEffect.define();
  return effect;
}

/** The marked range's lines, as a line decoration. */
function markField(cm) {
  const marked = cm.Decoration.line({ class: "cm-called" });
  field ??= cm.StateField.define({
    create: () => cm.Decoration.none,
    update(marks, transaction) {
      for (const change of transaction.effects) {
        if (!change.is(markEffect(cm))) continue;
        if (change.value === null) return cm.Decoration.none;
        const builder = new cm.RangeSetBuilder();
        const doc = transaction.state.doc;
        for (let n = doc.lineAt(change.value.from).number; n <= doc.lineAt(change.value.to).number; n++) {
          builder.add(doc.line(n).from, doc.line(n).from, marked);
        }
        return builder.finish();
      }
      return marks;
    },
    provide: (made) => cm.EditorView.decorations.from(made),
  });
  return field;
}
