// Bytes that came in pieces (a stream's writes, a compiler's output) made one array.

/** `chunks` (Uint8Arrays) joined into one new Uint8Array; copies every byte once. */
export function concatBytes(chunks) {
  const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}
