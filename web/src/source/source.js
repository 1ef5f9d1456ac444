// The code beside the run: the program's "read first" files (programs.json `sources`, copied
// to src/<path> by the build) with C++ highlighting, the member function the step on show
// called marked in them, and the program's short explanation (`about`). Both come with the
// program's entry; a program without them shows no panel. The container's files (`editable`)
// the learner may change: their edits are kept (editor.js), the rest is read-only.
import { editOf, keepEdit, forgetEdit, lintOf } from "../learner/editor.js";
import { findDefinition } from "./definitions.js";

/** CodeMirror, bundled into one module by vendor-build.mjs; loaded once a panel shows code. */
let codemirror = null;
const loadCodemirror = () => (codemirror ??= import("../../vendor/codemirror/codemirror.js"));

export class SourcePanel {
  /** `fileUrl(path)` is the URL of a file of the site. */
  constructor(panel, fileUrl, { onEdit = () => {} } = {}) {
    this.panel = panel;
    this.onEdit = onEdit;
    this.program = null;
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
    this.loaded = Promise.resolve();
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
   * once `ready` (the program's loading) is done; `loaded` resolves then.
   */
  show(program, ready) {
    this.loaded = this.showFiles(program, ready);
    return this.loaded;
  }

  async showFiles(program, ready) {
    const shown = ++this.shows;
    this.call = undefined;
    this.pendingCall = undefined;
    this.panel.hidden = true;
    this.files = [];
    this.program = null;
    this.caption.textContent = "";
    this.view?.destroy();
    this.view = null;
    this.current = undefined;
    await ready.catch(() => {});
    if (shown !== this.shows || !program) return;
    this.program = program;
    const paragraphs = (program.about ?? "").split(/\n\s*\n/).filter((text) => text.trim() !== "");
    this.about.replaceChildren(
      ...paragraphs.map((text) => {
        const p = document.createElement("p");
        p.textContent = text.trim();
        return p;
      }),
    );
    const editable = program.editable ?? [];
    const sources = [...new Set([...(program.sources ?? []), ...editable])];
    const texts = await Promise.all(sources.map((path) => this.fetched(`src/${path}`, (response) => response.text())));
    const cm = sources.length > 0 ? await loadCodemirror() : null;
    if (shown !== this.shows) return;
    this.files = sources.map((path, index) => {
      const own = editable.includes(path) && texts[index] !== null;
      return { path, original: texts[index], text: (own && editOf(path)) || texts[index], editable: own, state: null };
    });
    this.tabs.replaceChildren(
      ...this.files.map((file, index) => {
        const tab = document.createElement("button");
        tab.type = "button";
        tab.textContent = file.path.split("/").pop();
        tab.title = file.path;
        if (file.editable) tab.classList.add("editable");
        tab.addEventListener("click", () => this.open(index));
        return tab;
      }),
    );
    this.panel.hidden = paragraphs.length === 0 && this.files.length === 0;
    if (cm) await this.open(0);
    if (shown === this.shows && this.pendingCall !== undefined) this.mark(this.pendingCall);
  }

  /**
   * The editor state of file `index`, made once: C++ with a field for the mark; an editable
   * file with a gutter for the compiler's markers, kept as it changes, any other read-only.
   */
  stateOf(index) {
    const cm = this.cm;
    const file = this.files[index];
    const access = file.editable
      ? [
          cm.lintGutter(),
          // Tab is left to move the focus on, as everywhere else on the page.
          cm.history(),
          cm.keymap.of([...cm.defaultKeymap, ...cm.historyKeymap]),
          cm.EditorView.updateListener.of((update) => {
            if (!update.docChanged) return;
            file.text = update.state.doc.toString();
            keepEdit(file.path, file.text, file.original);
            this.onEdit(file.path);
          }),
        ]
      : [cm.EditorState.readOnly.of(true), cm.EditorView.editable.of(false)];
    // The file on show keeps its newest state, whatever the view did to it.
    const kept = cm.EditorView.updateListener.of((update) => {
      if (this.files[index] === file) file.state = update.state;
    });
    const label = `${file.editable ? "Quelltext zum Bearbeiten" : "Quelltext"} ${file.path}`;
    file.state ??= cm.EditorState.create({
      doc: file.text ?? `// ${file.path} ließ sich nicht laden.`,
      extensions: [
        cm.lineNumbers(),
        cm.cpp(),
        cm.syntaxHighlighting(highlightStyle(cm)),
        ...access,
        kept,
        cm.EditorView.contentAttributes.of({ id: "source-code", tabindex: "0", "aria-label": label }),
        markField(cm),
      ],
    });
    return file.state;
  }

  /** The file `path` of the program on show, or undefined. */
  fileOf(path) {
    return this.files.find((file) => file.path === path);
  }

  /** The learner's edits of the program on show: {path: text} of each editable file changed. */
  edits() {
    return Object.fromEntries(this.files.filter((file) => file.editable && file.text !== file.original).map((file) => [file.path, file.text]));
  }

  /** The text of `path` as it stands: the learner's if they edited it. */
  source(path) {
    const file = this.fileOf(path);
    return file ? file.text : editOf(path);
  }

  /** Replaces `path`'s text, as the learner's edit; false for a file that is not editable here. */
  setSource(path, text) {
    const file = this.fileOf(path);
    if (!file?.editable) return false;
    if (!file.state) {
      file.text = text;
      keepEdit(path, text, file.original);
      this.onEdit(path);
      return true;
    }
    this.replace(this.files.indexOf(file), text);
    return true;
  }

  /** Sets file `index`'s whole text through its state, so the editor on show follows. */
  replace(index, text) {
    const file = this.files[index];
    const state = this.stateOf(index);
    const transaction = state.update({ changes: { from: 0, to: state.doc.length, insert: text } });
    if (index === this.current && this.view) this.view.dispatch(transaction);
    else {
      file.state = transaction.state;
      file.text = text;
      keepEdit(file.path, text, file.original);
      this.onEdit(file.path);
    }
  }

  /** Every editable file back to the original. */
  reset() {
    for (const [index, file] of this.files.entries()) {
      if (!file.editable) continue;
      forgetEdit(file.path);
      if (file.text !== file.original) this.replace(index, file.original);
    }
    this.lint([]);
  }

  /** The compiler's diagnostics as markers in the editable files; [] clears them. */
  lint(records) {
    if (!this.cm) return;
    for (const [index, file] of this.files.entries()) {
      if (!file.editable || (file.state === null && records.length === 0)) continue;
      const state = this.stateOf(index);
      const transaction = state.update(this.cm.setDiagnostics(state, lintOf(records, file.path, state.doc)));
      if (index === this.current && this.view) this.view.dispatch(transaction);
      else file.state = transaction.state;
    }
    // The first error's file is the one to look at.
    const first = records.find((record) => record.severity === "error" && this.fileOf(record.path)?.editable);
    if (first) this.openLoaded(this.files.indexOf(this.fileOf(first.path)));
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
      range = call !== null && file.text !== null ? findDefinition(this.cm.cppLanguage.parser, file.text, call) : null;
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
