// /auth/registration, e-mail verification and password reset. New accounts must verify
// their e-mail before signing in; the verification and reset keys are kept in the model
// so tests can follow the "mailed" link.
import { randomBytes } from 'node:crypto';
import { fail } from '../fixture.mjs';

export default function registerAccounts({ add, model }) {
  add('POST', '/api/auth/registration/', ({ body }) => {
    const username = String(body?.username ?? '');
    const email = String(body?.email ?? '');
    const errors = {};
    if (!/^[a-z0-9_]{3,30}$/.test(username)) errors.username = ['Enter a valid username.'];
    else if (model.userByLogin(username)) errors.username = ['A user with that username already exists.'];
    if (!/^[^@\s]+@[^@\s]+$/.test(email)) errors.email = ['Enter a valid email address.'];
    else if (model.userByLogin(email)) errors.email = ['A user is already registered with this e-mail address.'];
    if (String(body?.password1 ?? '').length < 8) errors.password1 = ['This password is too short.'];
    if (body?.password1 !== body?.password2) errors.non_field_errors = ["The two password fields didn't match."];
    if (Object.keys(errors).length) fail(400, errors);
    const user = {
      id: model.nextId++,
      username,
      email,
      password: body.password1,
      has_seen_welcome: false,
      acquisition_source: null,
      date_joined: new Date().toISOString(),
      has_password: true,
      profile_picture: null,
      is_staff: false,
      engine_preference: 'web',
      organization: null,
      verified: model.registrationSignsIn,
    };
    model.users.push(user);
    model.registrations.push({ ...body, password1: undefined, password2: undefined });
    // A server without e-mail verification answers with the new user's key.
    if (model.registrationSignsIn) return { key: model.issueKey(user.id) };
    const key = randomBytes(12).toString('hex');
    model.verifications.set(key, user.id);
    return { detail: 'Verification e-mail sent.' };
  });

  add('POST', '/api/auth/registration/verify-email/', ({ body }) => {
    const id = model.verifications.get(String(body?.key ?? ''));
    if (id === undefined) fail(404, { detail: 'Not found.' });
    model.verifications.delete(String(body.key));
    const user = model.users.find((u) => u.id === id);
    user.verified = true;
    return { detail: 'ok', key: model.issueKey(id) };
  });

  add('POST', '/api/auth/password/reset/', ({ body }) => {
    if (!/^[^@\s]+@[^@\s]+$/.test(String(body?.email ?? ''))) fail(400, { email: ['Enter a valid email address.'] });
    return { detail: 'Password reset e-mail has been sent.' };
  });

  add('POST', '/api/auth/password/reset/confirm/', ({ body }) => {
    if (body?.token !== 'good-token') fail(400, { token: ['Invalid value'] });
    if (body?.new_password1 !== body?.new_password2) fail(400, { new_password2: ["The two password fields didn't match."] });
    return { detail: 'Password has been reset with the new password.' };
  });

  add('POST', '/api/users/me/attribution/', (ctx) => {
    ctx.requireUser();
    return { ok: true };
  });

  add('POST', '/api/users/apply-referral/', (ctx) => {
    ctx.requireUser();
    const code = ctx.body?.referral_code;
    if (typeof code !== 'string' || !/^[A-Za-z0-9_-]{1,40}$/.test(code)) fail(400, { detail: 'Invalid referral code.' });
    return { applied: true };
  });

  // Guest play progress of a device moves to the signed-in account.
  add('POST', '/api/play/guest-session/claim/', (ctx) => {
    ctx.requireUser();
    const deviceId = ctx.body?.device_id;
    if (typeof deviceId !== 'string' || deviceId === '') fail(400, { device_id: ['This field is required.'] });
    return { claimed: true };
  });
}
