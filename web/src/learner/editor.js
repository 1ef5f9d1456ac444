// A learner's edits of a program's container files (programs.json `editable`), kept per file in
// localStorage so that they outlast a reload, and the text a file is saved under.

const PREFIX = "lernprogramme.edit.";

/** The learner's text of `path`, or null while it is the original. */
export function editOf(path) {
  try {
    return localStorage.getItem(PREFIX + path);
  } catch {
    return null;
  }
}

/** Keeps `text` as the learner's `path`; the original itself is kept as no edit. */
export function keepEdit(path, text, original) {
  try {
    if (text === original) localStorage.removeItem(PREFIX + path);
    else localStorage.setItem(PREFIX + path, text);
  } catch {
    // Not remembered (localStorage refused): the edit still stands on this page.
  }
}

export function forgetEdit(path) {
  try {
    localStorage.removeItem(PREFIX + path);
  } catch {
    // Nothing was kept.
  }
}

/** Offers `text` as a download named after `path`'s file. */
export function download(path, text) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([text], { type: "text/plain; charset=utf-8" }));
  link.download = path.split("/").pop();
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

/**
 * clang's diagnostics (compile.js's parseDiagnostics records) of `path` as CodeMirror's, placed
 * in `doc` at their line and column; the notes go with the error before them.
 */
export function lintOf(records, path, doc) {
  return records
    .filter((record) => record.path === path && record.severity !== "note" && record.line >= 1 && record.line <= doc.lines)
    .map((record) => {
      const line = doc.line(record.line);
      // The word at the column, or one character: the marker must cover something to be seen.
      // At the line's end (a missing ';') that is the character before it.
      let from = Math.min(line.from + Math.max(0, record.column - 1), line.to);
      if (from === line.to && from > line.from) from -= 1;
      const word = /^\w+/.exec(doc.sliceString(from, line.to))?.[0].length ?? 1;
      return { from, to: Math.min(line.to, from + word), severity: record.severity, message: record.message, source: "clang" };
    });
}
