// The error-reporting ingest: envelopes of the project, the public key in the query;
// each event item is kept in model.errorReports.
import { fail, json } from '../fixture.mjs';

export const ERROR_INGEST_KEY = '0123456789abcdef0123456789abcdef';

/** The items of an envelope: a header line, then item header and payload lines in pairs. */
function envelopeEvents(text) {
  const lines = String(text)
    .split('\n')
    .filter((l) => l.trim() !== '');
  const events = [];
  for (let i = 1; i + 1 < lines.length; i += 2) {
    const item = JSON.parse(lines[i]);
    if (item.type === 'event') events.push(JSON.parse(lines[i + 1]));
  }
  return { head: JSON.parse(lines[0] ?? 'null'), events };
}

export default function registerErrors({ add, model }) {
  add('POST', '/api/:project/envelope/', (ctx) => {
    if (ctx.query.sentry_key !== ERROR_INGEST_KEY) fail(403);
    let parsed;
    try {
      parsed = envelopeEvents(ctx.body);
    } catch {
      fail(400);
    }
    if (!parsed.head || parsed.events.length === 0) fail(400);
    for (const event of parsed.events) model.errorReports.push({ project: ctx.params.project, ...event });
    return json(200, { id: parsed.head.event_id });
  });
}
