// The address of a session: `#PROGRAM?input=TEXT&end`, TEXT what was typed (UTF-8,
// encodeURIComponent, lines separated by %0A), `&end` when Ctrl-D ended the input. Opening
// it types the input as the learner did; and the screen's text saved as a file.

/** The fragment's parts: { name, replay } with replay null, or { input, end }. */
export function parseFragment(hash) {
  const fragment = hash.startsWith("#") ? hash.slice(1) : hash;
  const query = fragment.indexOf("?");
  const name = decode(query === -1 ? fragment : fragment.slice(0, query));
  if (query === -1) return { name, replay: null };
  const replay = { input: "", end: false };
  for (const part of fragment.slice(query + 1).split("&")) {
    const equals = part.indexOf("=");
    const key = equals === -1 ? part : part.slice(0, equals);
    if (key === "input") replay.input = decode(part.slice(equals + 1));
    else if (key === "end") replay.end = true;
  }
  return { name, replay };
}

/** A malformed escape is read as it stands rather than thrown away. */
function decode(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** The link that replays `session` from the page at `base` (its address without fragment). */
export function linkOf(base, session) {
  const end = session.complete ? "&end" : "";
  return `${base}#${encodeURIComponent(session.program.name)}?input=${encodeURIComponent(session.typed)}${end}`;
}

/** Offers the screen's text of `session` as a .txt file to save. */
export function saveTranscript(session) {
  const text = session.transcript.join("") + session.editor.text;
  const url = URL.createObjectURL(new Blob([text], { type: "text/plain;charset=utf-8" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = `${session.program.name}-mitschrift.txt`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
