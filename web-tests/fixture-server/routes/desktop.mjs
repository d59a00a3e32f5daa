// The desktop program's server side: the sign-in hand-off (a one-time code from the
// browser sign-in, exchanged for a key) and the site's desktop release record.
import { fail } from '../fixture.mjs';

export default function registerDesktop({ add, model }) {
  add('POST', '/api/auth/desktop-handoff/', ({ body }) => {
    const code = typeof body?.code === 'string' ? body.code : '';
    const handoff = model.handoffs.get(code);
    if (!handoff) fail(400, { detail: 'Invalid or expired code.' });
    model.handoffs.delete(code); // one use only
    return { key: model.issueKey(handoff.userId), new: handoff.isNew === true, provider: handoff.provider ?? 'google' };
  });

  add('GET', '/api/desktop/version/', () => model.desktopRelease);
  // The site asks without the trailing slash.
  add('GET', '/api/desktop/version', () => model.desktopRelease);
}
