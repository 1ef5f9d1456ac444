// The pictures' colours for the dark scheme. Each colour's relative luminance Y becomes
// 0.0525 / (Y + 0.05) - 0.05: black and white swap, and the contrast ratio of any two colours,
// (Y1 + 0.05) / (Y2 + 0.05), stays what it was. The hue stays; the lightness is found to match.

const context = document.createElement("canvas").getContext("2d");

function channel(value) {
  const c = value / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** WCAG's relative luminance of [r, g, b] in 0…255. */
export function luminance([r, g, b]) {
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

/** [r, g, b] of any CSS colour; null for none, transparent and what the canvas cannot read. */
export function rgbOf(colour) {
  if (!colour || colour === "none" || colour === "transparent") return null;
  context.fillStyle = "#010203";
  context.fillStyle = colour;
  const parsed = context.fillStyle;
  const match = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/.exec(parsed);
  if (match) return match.slice(1).map((hex) => parseInt(hex, 16));
  // The canvas writes colours with an alpha as rgba(…); those keep their look.
  return null;
}

function hsl([r, g, b]) {
  const [rf, gf, bf] = [r / 255, g / 255, b / 255];
  const max = Math.max(rf, gf, bf);
  const min = Math.min(rf, gf, bf);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h;
  if (max === rf) h = (gf - bf) / d + (gf < bf ? 6 : 0);
  else if (max === gf) h = (bf - rf) / d + 2;
  else h = (rf - gf) / d + 4;
  return [h / 6, s, l];
}

function rgb([h, s, l]) {
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const part = (t) => {
    const u = t < 0 ? t + 1 : t > 1 ? t - 1 : t;
    if (u < 1 / 6) return p + (q - p) * 6 * u;
    if (u < 1 / 2) return q;
    if (u < 2 / 3) return p + (q - p) * (2 / 3 - u) * 6;
    return p;
  };
  return [part(h + 1 / 3), part(h), part(h - 1 / 3)].map((c) => Math.round(c * 255));
}

const hex = (values) => `#${values.map((v) => v.toString(16).padStart(2, "0")).join("")}`;

/** The dark scheme's colour for `colour`, as #rrggbb; null when it stays as it is. */
export function darkColour(colour) {
  const values = rgbOf(colour);
  if (!values) return null;
  const target = 0.0525 / (luminance(values) + 0.05) - 0.05;
  const [h, s] = hsl(values);
  // Luminance grows with lightness at a fixed hue and saturation.
  let low = 0;
  let high = 1;
  for (let i = 0; i < 20; i++) {
    const middle = (low + high) / 2;
    if (luminance(rgb([h, s, middle])) < target) low = middle;
    else high = middle;
  }
  return hex(rgb([h, s, (low + high) / 2]));
}
