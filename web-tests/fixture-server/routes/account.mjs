// The signed-in user's own settings: profile fields, username, password, deletion,
// engine preference and notification preferences (kept per user in
// `model.account.prefs`, where a missing flag reads as on).
import { fail, json } from '../fixture.mjs';
import { publicUser } from '../model.mjs';

export function createAccountState() {
  return { prefs: new Map() };
}

const PROFILE_FIELDS = ['username', 'ads_enabled', 'show_plays_to_creators'];

function mergePrefs(prefs, change) {
  const { categories, ...flags } = change ?? {};
  const next = { ...prefs, ...flags, categories: { ...(prefs.categories ?? {}) } };
  for (const [group, channels] of Object.entries(categories ?? {})) {
    next.categories[group] = { ...(next.categories[group] ?? {}), ...channels };
  }
  return next;
}

export default function registerAccount({ add, model }) {
  const state = () => (model.account ??= createAccountState());

  add('PATCH', '/api/users/update-profile/', (ctx) => {
    const user = ctx.requireUser();
    const body = ctx.body ?? {};
    const field = PROFILE_FIELDS.find((f) => f in body);
    if (!field) fail(400, { detail: 'Nothing to update.' });
    if (field === 'username') {
      const name = String(body.username);
      if (!/^[a-z0-9_]{3,30}$/.test(name)) fail(400, { username: ['Enter a valid username.'] });
      const taken = model.takenUsernames?.has(name) || model.users.some((u) => u.id !== user.id && u.username === name);
      if (taken) fail(400, { username: ['A user with that username already exists.'] });
    } else if (typeof body[field] !== 'boolean') {
      fail(400, { [field]: ['Must be a boolean.'] });
    }
    user[field] = body[field];
    return publicUser(user);
  });

  // PATCH /api/users/me/ (name, bio, links) is the profile edit of routes/social.mjs.

  add('POST', '/api/auth/password/change/', (ctx) => {
    const user = ctx.requireUser();
    const { old_password, new_password1, new_password2 } = ctx.body ?? {};
    if (old_password !== user.password) fail(400, { old_password: ['Your old password was entered incorrectly. Please enter it again.'] });
    if (new_password1 !== new_password2) fail(400, { new_password2: ["The two password fields didn't match."] });
    if (String(new_password1 ?? '').length < 8) fail(400, { new_password2: ['This password is too short.'] });
    user.password = new_password1;
    return { detail: 'New password has been saved.' };
  });

  add('POST', '/api/users/set-password/', (ctx) => {
    const user = ctx.requireUser();
    const next = String(ctx.body?.new_password ?? '');
    if (user.has_password) fail(400, { error: 'This account already has a password.' });
    if (next.length < 8) fail(400, { details: ['This password is too short.', 'It must contain at least 8 characters.'] });
    user.password = next;
    user.has_password = true;
    return { detail: 'Password set.' };
  });

  add('POST', '/api/users/delete-account/', (ctx) => {
    const user = ctx.requireUser();
    if (ctx.body?.confirm !== true) fail(400, { error: 'Confirm the deletion.' });
    model.users = model.users.filter((u) => u.id !== user.id);
    for (const [key, id] of model.keys) if (id === user.id) model.keys.delete(key);
    return json(204);
  });

  add('PATCH', '/api/users/engine-preference/', (ctx) => {
    const user = ctx.requireUser();
    const engine = ctx.body?.engine_preference ?? null;
    if (engine !== null && engine !== 'web' && engine !== 'godot') fail(400, { engine_preference: ['Not a valid choice.'] });
    user.engine_preference = engine;
    return { engine_preference: engine };
  });

  add('GET', '/api/users/notification-preferences/', (ctx) => state().prefs.get(ctx.requireUser().id) ?? {});

  add('PATCH', '/api/users/notification-preferences/', (ctx) => {
    const user = ctx.requireUser();
    const next = mergePrefs(state().prefs.get(user.id) ?? {}, ctx.body);
    state().prefs.set(user.id, next);
    return next;
  });
}
