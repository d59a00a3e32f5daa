// The companies of the fixture (`model.company`): organizations, memberships, invites
// and the audit trail, and the demo account's company. Each user record's
// `organization` follows its membership, so /users/me tells the page which company
// pages to show. The routes are in company.mjs.
import { randomBytes } from 'node:crypto';

export const DAY_MS = 24 * 60 * 60 * 1000;
export const DEFAULT_POLICIES = {
  allow_public_publishing: false,
  allow_external_collaborators: false,
  link_join_enabled: false,
  data_isolation: true,
};

export function createCompanyState(users = []) {
  const state = { orgs: [], members: [], invites: [], audit: [], nextId: 9000 };
  // The seed's company: grace owns "Compiler Works".
  const grace = users.find((u) => u.username === 'grace');
  if (grace) {
    const org = addCompany(state, { id: 7, name: 'Compiler Works', slug: 'compiler-works', email_domains: [] });
    addMember(state, users, org, grace, 'owner');
    audit(state, org, 'organization.created', grace, 'Created the company', '2026-03-04T10:05:00Z');
  }
  return state;
}

export function addCompany(state, { id = state.nextId++, name, slug, email_domains = [], policies = {} }) {
  const org = { id, name, slug, email_domains, policies: { ...DEFAULT_POLICIES, ...policies } };
  state.orgs.push(org);
  return org;
}

export function addMember(state, users, org, user, role, games_count = 0) {
  const member = { id: state.nextId++, org_id: org.id, user_id: user.id, role, status: 'active', games_count };
  state.members.push(member);
  syncUserOrg(state, users, user.id);
  return member;
}

export function addInvite(
  state,
  org,
  { email, role = 'member', invitedBy, token = randomBytes(16).toString('hex'), status = 'pending', at = Date.now() },
) {
  const invite = {
    id: state.nextId++,
    org_id: org.id,
    email,
    role,
    status,
    token,
    invited_by_id: invitedBy?.id ?? null,
    created_at: new Date(at).toISOString(),
    expires_at: new Date(at + 7 * DAY_MS).toISOString(),
  };
  state.invites.push(invite);
  return invite;
}

export function audit(state, org, action, actor, summary, at = new Date().toISOString(), staff = false) {
  state.audit.push({
    id: state.nextId++,
    org_id: org.id,
    action,
    actor_id: actor?.id ?? null,
    actor_is_staff: staff,
    created_at: at,
    summary,
  });
}

export function syncUserOrg(state, users, userId) {
  const user = users.find((u) => u.id === userId);
  if (!user) return;
  const member = state.members.find((m) => m.user_id === userId && m.status === 'active');
  const org = member && state.orgs.find((o) => o.id === member.org_id);
  user.organization = org ? { id: org.id, name: org.name, slug: org.slug, role: member.role } : null;
}

/** The demo account's company for `make run`: members, a pending invite and a trail. */
export function seedDemoCompany(model, demo) {
  const state = model.company;
  const org = addCompany(state, { name: 'Demo Studio', slug: 'demo-studio', email_domains: ['korvel.test'] });
  addMember(state, model.users, org, demo, 'owner', 1);
  const people = [
    { username: 'mira', display_name: 'Mira Okafor', role: 'admin', games: 4 },
    { username: 'tomas', display_name: 'Tomás Reyes', role: 'member', games: 2 },
    { username: 'lin', display_name: 'Lin Chen', role: 'viewer', games: 0 },
  ].map(({ username, display_name, role, games }) => {
    const user = {
      id: model.nextId++,
      username,
      display_name,
      email: `${username}@korvel.test`,
      password: 'korvel-demo',
      has_password: true,
      organization: null,
      date_joined: '2026-06-02T10:00:00Z',
    };
    model.users.push(user);
    addMember(state, model.users, org, user, role, games);
    return user;
  });
  addInvite(state, org, { email: 'sam@korvel.test', role: 'member', invitedBy: demo, token: 'demo-invite-sam' });
  const t = (day, hour) => `2026-06-${String(day).padStart(2, '0')}T${String(hour).padStart(2, '0')}:00:00Z`;
  audit(state, org, 'organization.created', demo, 'Created the company', t(1, 10));
  audit(state, org, 'member.joined', people[0], 'Mira Okafor joined as Admin', t(2, 11));
  audit(state, org, 'member.joined', people[1], 'Tomás Reyes joined as Member', t(3, 9));
  audit(state, org, 'member.role_changed', demo, 'Lin Chen is now Play only', t(4, 15));
  audit(state, org, 'policy.updated', people[0], 'Turned off public publishing', t(5, 16));
  audit(state, org, 'invite.sent', demo, 'Invited sam@korvel.test as Member', t(6, 12));
  audit(state, org, 'staff.opened', null, 'Korvel support opened Demo Game to answer a ticket', t(7, 8), true);
}
