// /auth: sign-in and sign-out with keys from the model.
import { fail } from '../fixture.mjs';

export default function registerAuth({ add, model }) {
  add('POST', '/api/auth/login/', ({ body }) => {
    const user = model.userByLogin(body?.username);
    if (!user || user.password !== body?.password) {
      fail(400, { non_field_errors: ['Unable to log in with provided credentials.'] });
    }
    if (user.verified === false) fail(400, { non_field_errors: ['E-mail is not verified.'] });
    return { key: model.issueKey(user.id) };
  });

  add('POST', '/api/auth/logout/', ({ key }) => {
    if (key) model.keys.delete(key);
    return { detail: 'Successfully logged out.' };
  });
}
