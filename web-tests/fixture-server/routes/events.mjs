// The first-party event collector: records every batch it receives (as text, the way
// the page sends it) so tests can read what arrived.
export default function registerEvents({ add, model }) {
  add('POST', '/api/e', ({ body, headers }) => {
    model.eventBatches.push({ body, authorization: headers.authorization ?? null });
    return { ok: true };
  });

  // Game cards seen on the storefront's rails (sent by beacon, without credentials).
  add('POST', '/api/numbers/impressions/', ({ body }) => {
    const items = Array.isArray(body?.items) ? body.items : [];
    (model.impressions ??= []).push(...items);
    return { ok: true, count: items.length };
  });
}
