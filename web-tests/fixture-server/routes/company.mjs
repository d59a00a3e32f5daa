// /organizations: the signed-in user's company (record, members, invites, policies,
// audit log) and accepting an e-mailed invite by its token. The data lives in
// companyModel.mjs.
import { fail, json } from '../fixture.mjs';
import { addInvite, addMember, audit, createCompanyState, DEFAULT_POLICIES, DAY_MS, syncUserOrg } from './companyModel.mjs';

const ADMIN = new Set(['owner', 'admin']);
const ROLES = new Set(['owner', 'admin', 'member', 'viewer']);

export default function registerCompany({ add, model }) {
  const state = () => (model.company ??= createCompanyState(model.users));
  const userById = (id) => model.users.find((u) => u.id === id) ?? null;
  const mine = (ctx) => {
    const user = ctx.requireUser();
    const member = state().members.find((m) => m.user_id === user.id && m.status === 'active');
    if (!member) fail(404, { detail: 'You are not in a company.' });
    return { user, member, org: state().orgs.find((o) => o.id === member.org_id) };
  };
  const asAdmin = (ctx) => {
    const me = mine(ctx);
    if (!ADMIN.has(me.member.role)) fail(403, { error: 'forbidden', detail: 'Only owners and admins can do that.' });
    return me;
  };
  const orgView = (org, member) => ({
    id: org.id,
    name: org.name,
    slug: org.slug,
    email_domains: org.email_domains,
    my_membership_id: member?.id ?? null,
    my_role: member?.role ?? null,
    policies: org.policies,
  });
  const memberView = (m) => {
    const u = userById(m.user_id) ?? { id: m.user_id, username: 'gone' };
    return {
      id: m.id,
      user: { id: u.id, username: u.username, name: u.display_name ?? '', email: u.email ?? '', profile_picture_url: null },
      role: m.role,
      status: m.status,
      games_count: m.games_count,
    };
  };
  const membersOf = (org) => state().members.filter((m) => m.org_id === org.id && m.status === 'active');
  const ownersOf = (org) => membersOf(org).filter((m) => m.role === 'owner');
  const memberIn = (org, id) => {
    const m = membersOf(org).find((x) => x.id === Number(id));
    if (!m) fail(404);
    return m;
  };
  const leave = (org, m) => {
    m.status = 'removed';
    syncUserOrg(state(), model.users, m.user_id);
  };

  add('GET', '/api/organizations/current/', (ctx) => {
    const { org, member } = mine(ctx);
    return orgView(org, member);
  });

  add('PATCH', '/api/organizations/current/', (ctx) => {
    const { org, member, user } = asAdmin(ctx);
    const { name, policies } = ctx.body ?? {};
    if (name !== undefined) {
      const trimmed = String(name).trim();
      if (trimmed === '' || trimmed.length > 80) fail(400, { name: ['Ensure this field has 1 to 80 characters.'] });
      org.name = trimmed;
      for (const m of membersOf(org)) syncUserOrg(state(), model.users, m.user_id);
      audit(state(), org, 'organization.renamed', user, `Renamed the company to ${trimmed}`);
    }
    if (policies !== undefined) {
      if (policies.link_join_enabled === true && org.email_domains.length === 0) fail(400, { error: 'domain_required' });
      for (const key of Object.keys(DEFAULT_POLICIES))
        if (key in policies && key !== 'data_isolation') org.policies[key] = Boolean(policies[key]);
      audit(state(), org, 'policy.updated', user, 'Changed the company policies');
    }
    return orgView(org, member);
  });

  add('GET', '/api/organizations/current/members/', (ctx) => membersOf(mine(ctx).org).map(memberView));

  add('PATCH', '/api/organizations/current/members/:id/', (ctx) => {
    const { org, member: me, user } = asAdmin(ctx);
    const target = memberIn(org, ctx.params.id);
    const role = ctx.body?.role;
    if (!ROLES.has(role)) fail(400, { role: ['Not a valid choice.'] });
    if (me.role !== 'owner' && (target.role === 'owner' || role === 'owner'))
      fail(403, { error: 'forbidden', detail: 'Only owners can change owners.' });
    if (target.role === 'owner' && role !== 'owner' && ownersOf(org).length === 1) fail(400, { error: 'last_owner' });
    target.role = role;
    syncUserOrg(state(), model.users, target.user_id);
    audit(state(), org, 'member.role_changed', user, `${userById(target.user_id)?.username} is now ${role}`);
    return memberView(target);
  });

  add('DELETE', '/api/organizations/current/members/:id/', (ctx) => {
    const { org, member: me, user } = asAdmin(ctx);
    const target = memberIn(org, ctx.params.id);
    if (target.id === me.id) fail(400, { error: 'use_leave' });
    if (me.role !== 'owner' && target.role === 'owner') fail(403, { error: 'forbidden' });
    const to = ctx.body?.transfer_games_to;
    if (to !== undefined && to !== null) memberIn(org, to).games_count += target.games_count;
    leave(org, target);
    audit(state(), org, 'member.removed', user, `Removed ${userById(target.user_id)?.username}`);
    return json(204);
  });

  add('POST', '/api/organizations/current/leave/', (ctx) => {
    const { org, member, user } = mine(ctx);
    if (member.role === 'owner' && ownersOf(org).length === 1) fail(400, { error: 'last_owner' });
    leave(org, member);
    audit(state(), org, 'member.left', user, `${user.username} left`);
    return json(204);
  });

  const inviteView = (i) => ({
    id: i.id,
    email: i.email,
    role: i.role,
    status: i.status === 'pending' && Date.parse(i.expires_at) < Date.now() ? 'expired' : i.status,
    invited_by: i.invited_by_id ? { username: userById(i.invited_by_id)?.username ?? '' } : null,
    created_at: i.created_at,
    expires_at: i.expires_at,
  });

  add('GET', '/api/organizations/current/invites/', (ctx) => {
    const { org } = asAdmin(ctx);
    return state()
      .invites.filter((i) => i.org_id === org.id && (i.status === 'pending' || i.status === 'expired'))
      .map(inviteView);
  });

  add('POST', '/api/organizations/current/invites/', (ctx) => {
    const { org, user } = asAdmin(ctx);
    const email = String(ctx.body?.email ?? '')
      .trim()
      .toLowerCase();
    const role = ctx.body?.role ?? 'member';
    if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) fail(400, { email: ['Enter a valid email address.'] });
    if (!ROLES.has(role) || role === 'owner') fail(400, { role: ['Not a valid choice.'] });
    if (org.email_domains.length && !org.email_domains.some((d) => email.endsWith(`@${d}`))) fail(400, { error: 'domain_not_allowed' });
    const invitee = model.users.find((u) => u.email?.toLowerCase() === email);
    const theirs = invitee && state().members.find((m) => m.user_id === invitee.id && m.status === 'active');
    if (theirs) fail(400, { error: theirs.org_id === org.id ? 'already_member' : 'member_of_other_organization' });
    if (state().invites.some((i) => i.org_id === org.id && i.email === email && i.status === 'pending'))
      fail(400, { error: 'invite_pending' });
    const invite = addInvite(state(), org, { email, role, invitedBy: user });
    audit(state(), org, 'invite.sent', user, `Invited ${email}`);
    return json(201, inviteView(invite));
  });

  const inviteIn = (org, id) => {
    const i = state().invites.find((x) => x.org_id === org.id && x.id === Number(id));
    if (!i) fail(404);
    return i;
  };

  add('DELETE', '/api/organizations/current/invites/:id/', (ctx) => {
    const { org, user } = asAdmin(ctx);
    const invite = inviteIn(org, ctx.params.id);
    invite.status = 'revoked';
    audit(state(), org, 'invite.revoked', user, `Revoked the invite for ${invite.email}`);
    return json(204);
  });

  add('POST', '/api/organizations/current/invites/:id/resend/', (ctx) => {
    const { org } = asAdmin(ctx);
    const invite = inviteIn(org, ctx.params.id);
    invite.status = 'pending';
    invite.expires_at = new Date(Date.now() + 7 * DAY_MS).toISOString();
    return inviteView(invite);
  });

  add('GET', '/api/organizations/current/audit-log/', (ctx) => {
    const { org } = asAdmin(ctx);
    const limit = Math.min(Math.max(Number(ctx.query.limit) || 50, 1), 100);
    const before = ctx.query.before ? Number(ctx.query.before) : Infinity;
    const all = state()
      .audit.filter((e) => e.org_id === org.id && e.id < before)
      .sort((a, b) => b.id - a.id);
    const page = all.slice(0, limit);
    return {
      results: page.map((e) => {
        const actor = e.actor_id ? userById(e.actor_id) : null;
        return {
          id: e.id,
          action: e.action,
          actor: actor ? { name: actor.display_name ?? '', username: actor.username } : null,
          actor_is_staff: e.actor_is_staff,
          created_at: e.created_at,
          summary: e.summary,
        };
      }),
      next_before: all.length > limit ? String(page[page.length - 1].id) : null,
    };
  });

  const byToken = (token) => {
    const i = state().invites.find((x) => x.token === token);
    if (!i) fail(404, { detail: 'Not found.' });
    return i;
  };

  add('GET', '/api/organizations/invites/:token/', (ctx) => {
    const invite = byToken(ctx.params.token);
    const org = state().orgs.find((o) => o.id === invite.org_id);
    return { ...inviteView(invite), organization: { id: org.id, name: org.name, slug: org.slug } };
  });

  add('POST', '/api/organizations/invites/:token/accept/', (ctx) => {
    const user = ctx.requireUser();
    const invite = byToken(ctx.params.token);
    const org = state().orgs.find((o) => o.id === invite.org_id);
    const status = inviteView(invite).status;
    if (status === 'expired') fail(400, { error: 'invite_expired' });
    if (status === 'revoked') fail(400, { error: 'invite_revoked' });
    if (status !== 'pending') fail(400, { error: 'invite_used' });
    if (user.email?.toLowerCase() !== invite.email) fail(400, { error: 'invite_email_mismatch' });
    if (state().members.some((m) => m.user_id === user.id && m.status === 'active')) fail(400, { error: 'member_of_other_organization' });
    const member = addMember(state(), model.users, org, user, invite.role);
    invite.status = 'accepted';
    audit(state(), org, 'member.joined', user, `${user.username} joined as ${invite.role}`);
    return { organization: orgView(org, member), landing_game: null };
  });
}
