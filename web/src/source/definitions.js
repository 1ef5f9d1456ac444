// Where a member function is defined in a C++ file, found by the Lezer C++ parser that
// highlights the source panel (the CodeMirror bundle's cppLanguage.parser; @lezer/cpp under node).

/** `owner` as a name to compare: blanks and template arguments ("Stack<N, T>") left out. */
function bare(owner) {
  let text = owner.replace(/\s+/g, "");
  for (let before = ""; before !== text; ) {
    before = text;
    text = text.replace(/<[^<>]*>/g, "");
  }
  return text;
}

/** The class or struct whose body `node` lies in, by its name; null outside any. */
function enclosingClass(node, text) {
  for (let at = node.parent; at; at = at.parent) {
    if (at.name === "ClassSpecifier" || at.name === "StructSpecifier") {
      const name = at.getChild("TypeIdentifier");
      return name ? text.slice(name.from, name.to) : null;
    }
  }
  return null;
}

/** The "Class::member" a function definition defines, or null when it names none. */
function definedName(definition, text) {
  // The declarator may be wrapped in a pointer's or a reference's (Student& List::front()).
  let declarator = null;
  const cursor = definition.cursor();
  for (let more = cursor.firstChild(); more && !declarator; more = cursor.nextSibling()) {
    if (cursor.name === "CompoundStatement") break;
    const inner = cursor.node;
    declarator = inner.name === "FunctionDeclarator" ? inner : inner.getChild("FunctionDeclarator");
  }
  const name = declarator?.firstChild;
  if (!name) return null;
  const written = text.slice(name.from, name.to);
  if (name.name === "ScopedIdentifier") {
    const split = written.lastIndexOf("::");
    return `${bare(written.slice(0, split))}::${written.slice(split + 2).trim()}`;
  }
  const owner = enclosingClass(definition, text);
  return owner === null ? null : `${owner}::${written.trim()}`;
}

/**
 * The definition of `call` ("Class::member") in the C++ source `text`, parsed by `parser`:
 * out of the class (`void Class::member(...) {`) or inside the class's body, as a template's
 * members are. Returns { from, to }, from the start of the definition to just past the brace
 * that closes its body, or null when the text only declares it. Costs one parse of `text`.
 */
export function findDefinition(parser, text, call) {
  const tree = parser.parse(text);
  let found = null;
  tree.iterate({
    enter(node) {
      if (found) return false;
      if (node.name !== "FunctionDefinition") return undefined;
      const body = node.node.getChild("CompoundStatement");
      if (body && definedName(node.node, text) === call) found = { from: node.from, to: body.to };
      // A function's body defines no members; a class's (inside a declaration) may.
      return false;
    },
  });
  return found;
}
