// What an earlier visit left in local storage and what the game must make of
// it: the round it starts, the values stored afterwards (null: gone) and how
// many warnings it gives. Text is given as UTF-16 char codes, so a lone
// surrogate survives the trip into the page. Shared by the browser tests.
const D800 = 0xd800, DC00 = 0xdc00;
const text = (s, ...tail) => [...s].map((c) => c.charCodeAt(0)).concat(tail);
export const storageCases = [
  { name: 'stored progress', stored: { sv: text('{"level":4}') }, round: 5, after: {}, warnings: 0 },
  {
    name: 'a lone surrogate in another value', stored: { sv: text('{"level":6}'), sound: text('o', D800, 0x6e) },
    round: 7, after: { sv: text('{"level":6}'), 'sound.broken': text('o', D800, 0x6e), sound: null }, warnings: 1,
  },
  {
    name: 'a lone surrogate in the progress', stored: { sv: text('{"level":6}', DC00), vibration: text('off') },
    round: 1, after: { 'sv.broken': text('{"level":6}', DC00), vibration: text('off'), sv: text('{"level":0}') },
    warnings: 1,
  },
  {
    name: 'a whole pair is text', stored: { sv: text('{"level":2}'), sound: text('', D800, DC00) },
    round: 3, after: { sound: text('', D800, DC00) }, warnings: 0,
  },
];
