// A short description of an answer that does not have the expected shape, for error
// texts and reports: never the value itself, which may hold private data.
export function payloadShape(value: unknown): string {
  if (value === null) return 'null';
  if (value === undefined) return 'nothing';
  if (Array.isArray(value)) return `an array of ${value.length}`;
  if (typeof value === 'string') return `a string of ${value.length}`;
  if (typeof value === 'object') return `an object with ${Object.keys(value).length} keys`;
  return typeof value;
}
