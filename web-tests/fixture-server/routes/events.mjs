// The first-party event collector: records every batch it receives (as text, the way
// the page sends it) so tests can read what arrived.
export default function registerEvents({ add, model }) {
  add('POST', '/api/e', ({ body, headers }) => {
    model.eventBatches.push({ body, authorization: headers.authorization ?? null });
    return { ok: true };
  });
}
