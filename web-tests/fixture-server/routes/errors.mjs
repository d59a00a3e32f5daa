// The error-reporting ingest: reports arrive as JSON with the project key in a header.
import { fail, json } from '../fixture.mjs';

export const ERROR_INGEST_KEY = '0123456789abcdef0123456789abcdef';

export default function registerErrors({ add, model }) {
  add('POST', '/api/:project/error-reports/', (ctx) => {
    if (ctx.headers['x-error-report-key'] !== ERROR_INGEST_KEY) fail(403);
    if (!ctx.body || typeof ctx.body !== 'object') fail(400);
    model.errorReports.push({ project: ctx.params.project, ...ctx.body });
    return json(202, { id: String(model.errorReports.length) });
  });
}
