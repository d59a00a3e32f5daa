// /users/onboarding: the questionnaire's saved answers, username checks, the default
// avatar and completion.
import { fail } from '../fixture.mjs';
import { publicUser } from '../model.mjs';

const TOP_LEVEL = ['usage_intent', 'acquisition_source', 'persona', 'frustration', 'goal'];

function recordOf(model, user) {
  if (!model.onboarding.has(user.id)) {
    // Seeded users finished long ago; new accounts start empty.
    model.onboarding.set(user.id, { is_complete: user.id <= 2, answers: {}, completions: [] });
  }
  return model.onboarding.get(user.id);
}

export default function registerOnboarding({ add, model }) {
  add('GET', '/api/users/onboarding/', (ctx) => {
    const record = recordOf(model, ctx.requireUser());
    const top = Object.fromEntries(TOP_LEVEL.map((k) => [k, record.answers[k] ?? null]));
    const rest = Object.fromEntries(Object.entries(record.answers).filter(([k]) => !TOP_LEVEL.includes(k)));
    return { is_complete: record.is_complete, ...top, answers: rest };
  });

  add('POST', '/api/users/onboarding/answer/', (ctx) => {
    const record = recordOf(model, ctx.requireUser());
    const { question, answer } = ctx.body ?? {};
    if (typeof question !== 'string' || typeof answer !== 'string') fail(400, { detail: 'question and answer are required' });
    record.answers[question] = answer;
    return { ok: true };
  });

  add('GET', '/api/users/check-username/:name/', (ctx) => {
    const user = ctx.requireUser();
    const name = ctx.params.name.toLowerCase();
    const taken = model.takenUsernames.has(name) || model.users.some((u) => u.id !== user.id && u.username.toLowerCase() === name);
    return { available: !taken };
  });

  add('POST', '/api/users/select-avatar/', (ctx) => {
    const user = ctx.requireUser();
    const n = Number(ctx.body?.avatar_number);
    if (!Number.isInteger(n) || n < 101 || n > 150) fail(400, { detail: 'avatar_number out of range' });
    user.profile_picture = `avatar_${n}.webp`;
    return publicUser(user);
  });

  add('POST', '/api/users/onboarding/complete/', (ctx) => {
    const user = ctx.requireUser();
    const record = recordOf(model, user);
    const body = ctx.body ?? {};
    if (body.terms_accepted !== true) fail(400, { terms_accepted: ['You must accept the terms.'] });
    if (body.username !== undefined) {
      const name = String(body.username);
      if (
        !/^[a-z0-9_]{3,30}$/.test(name) ||
        model.takenUsernames.has(name) ||
        model.users.some((u) => u.id !== user.id && u.username === name)
      ) {
        fail(400, { errors: { username: ['That username is taken'] } });
      }
      user.username = name;
    }
    Object.assign(record.answers, body.answers ?? {});
    record.is_complete = true;
    record.completions.push(body);
    return { ok: true, user: publicUser(user) };
  });
}
