// /users: the signed-in user's record.
import { publicUser } from '../model.mjs';

export default function registerUsers({ add }) {
  add('GET', '/api/users/me/', (ctx) => publicUser(ctx.requireUser()));
}
