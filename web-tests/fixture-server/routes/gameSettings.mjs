// What a creator manages about one game outside the conversation: the store record
// (texts, tags, images, screenshots, appearance), who may play it, its releases, its
// team and invitations, its exports and its player chat switch. Kept per game in
// model.gameSettings; the demo game is filled by seedGameSettings.
import { fail, json } from '../fixture.mjs';
import { ownGame } from './games.mjs';

export const CATEGORIES = [
  { id: 1, name: 'Action', icon: '⚔️' },
  { id: 2, name: 'Puzzle', icon: '🧩' },
  { id: 3, name: 'Adventure', icon: '🗺️' },
];

export const TAGS = [
  { id: 1, name: 'Top-down', group: 'perspective' },
  { id: 2, name: 'Side view', group: 'perspective' },
  { id: 3, name: 'Shooter', group: 'mechanic' },
  { id: 4, name: 'Platformer', group: 'mechanic' },
  { id: 5, name: 'Pixel art', group: 'visual_style' },
  { id: 6, name: 'Low poly', group: 'visual_style' },
  { id: 7, name: 'Leaderboards', group: 'feature' },
  { id: 8, name: 'Space', group: 'genre' },
  { id: 9, name: 'Cozy', group: 'mood' },
  { id: 10, name: 'Retro', group: 'other' },
];

/** Export steps a job walks through, one per status read. */
const EXPORT_STEPS = [0, 20, 45, 70, 90];

export function createGameSettingsState() {
  // seedDemo rides on the state so the demo seeding reaches it without importing routes.
  return { games: new Map(), invitations: new Map(), nextId: 1, exportTicks: true, seedDemo: seedGameSettings };
}

/** The settings of one game, made on first use. */
export function settingsOf(model, game) {
  const key = String(game.id);
  let s = model.gameSettings.games.get(key);
  if (!s) {
    s = {
      description: '',
      tagline: '',
      category_id: null,
      tag_ids: [],
      release_date: null,
      storefront_theme: { color_theme: 'midnight', font_family: 'modern', border_radius: 'medium' },
      social_links: { twitter: '', instagram: '', youtube: '', tiktok: '', twitch: '', reddit: '', discord: '' },
      images: { poster_image: null, banner_image: null, cover_image: null, icon_image: null, custom_loading_logo: null },
      screenshots: [],
      disable_watermark: false,
      visibility: game.is_public ? 'published' : 'draft',
      chat_enabled: true,
      collaborators: [],
      invitations: [],
      inviteLink: { token: `link-${game.id}`, is_active: false },
      release: { release_mode: 'auto', live_release_number: null, has_unpublished_changes: false, releases: [] },
      exports: [],
    };
    model.gameSettings.games.set(key, s);
  }
  return s;
}

/** Pictures stored as "media:<name>" are served by this fixture, at its own address. */
const mediaUrl = (value, host) =>
  typeof value === 'string' && value.startsWith('media:') ? `http://${host ?? '127.0.0.1'}/__media/${value.slice(6)}/` : value;

/** The fields of the game record that the settings pages read. */
export function gameSettingsFields(model, game, host = null) {
  const s = settingsOf(model, game);
  const images = Object.fromEntries(Object.entries(s.images).map(([k, v]) => [k, mediaUrl(v, host)]));
  const pinned = model.social.pinned.get(game.owner_id) ?? [];
  return {
    slug: game.slug,
    // Only a game players can reach has a public id: its record among the public games.
    public_id: game.public_id ?? model.publicGames.find((g) => g.id === game.id)?.public_id ?? null,
    user: model.users.find((u) => u.id === game.owner_id)?.username ?? null,
    organization: null,
    visibility: s.visibility,
    is_public: s.visibility === 'published',
    description: s.description,
    tagline: s.tagline,
    classified_category: s.category_id === null ? null : { id: s.category_id },
    tags: s.tag_ids.map((id) => ({ id })),
    release_date: s.release_date,
    storefront_theme: { ...s.storefront_theme },
    ...images,
    screenshots: s.screenshots.map((x) => ({ ...x, image: mediaUrl(x.image, host) })),
    social_links: { ...s.social_links },
    disable_watermark: s.disable_watermark,
    appearance_rebuild_pending: false,
    is_pinned: pinned.includes(game.id),
    chat_enabled: s.chat_enabled,
    steam_publishing: { can_view: false },
    app_store_publishing: { can_view: false },
  };
}

const TEXT_FIELDS = ['description', 'tagline', 'release_date'];
const IMAGE_FIELDS = ['poster_image', 'banner_image', 'cover_image', 'icon_image', 'custom_loading_logo'];

/** Applies the settings fields of a PATCH of the game record. */
export function applyGameSettingsPatch(model, game, body) {
  if (!body || typeof body !== 'object') return;
  const s = settingsOf(model, game);
  if (typeof body.name === 'string') {
    if (!body.name.trim()) fail(400, { name: ['This field may not be blank.'] });
    game.title = body.name.trim();
  }
  if (typeof body.slug === 'string') {
    if (!/^[a-z0-9-]{1,60}$/.test(body.slug)) fail(400, { slug: ['Use letters, numbers and dashes.'] });
    if (model.games.some((g) => g.id !== game.id && g.slug === body.slug)) fail(400, { slug: ['This URL is already taken.'] });
    game.slug = body.slug;
  }
  for (const f of TEXT_FIELDS) if (f in body) s[f] = body[f] === null ? null : String(body[f]);
  if (typeof body.tagline === 'string' && body.tagline.length > 120) fail(400, { tagline: ['At most 120 characters.'] });
  if ('classified_category_id' in body) s.category_id = body.classified_category_id ?? null;
  if (Array.isArray(body.tag_ids)) s.tag_ids = body.tag_ids.map(Number);
  if (body.storefront_theme && typeof body.storefront_theme === 'object')
    s.storefront_theme = { ...s.storefront_theme, ...body.storefront_theme };
  if (typeof body.disable_watermark === 'boolean') s.disable_watermark = body.disable_watermark;
  for (const f of IMAGE_FIELDS) if (f in body) s.images[f] = body[f];
  if (typeof body.visibility === 'string') {
    if (!['draft', 'private', 'published'].includes(body.visibility)) fail(400, { visibility: ['Unknown visibility.'] });
    s.visibility = body.visibility;
    game.is_public = body.visibility === 'published';
  }
}

function collaborationStatus(model, game, user) {
  const s = settingsOf(model, game);
  const owner = model.users.find((u) => u.id === game.owner_id);
  return {
    is_owner: user.id === game.owner_id,
    owner: { username: owner?.username ?? '', profile_picture: null },
    owner_is_online: true,
    collaborators: s.collaborators.map((c) => ({ ...c, user: { ...c.user } })),
    pending_invitations: s.invitations
      .filter((i) => i.status === 'pending')
      .map(({ id, email, created_at, expires_at }) => ({ id, email, created_at, expires_at })),
  };
}

function releaseRecord(s) {
  return { ...s.release, unpublished_versions: [], releases: s.release.releases.map((r) => ({ ...r })) };
}

/** An export moves one step each time it is read, so a page polling it sees it progress. */
function advanceExport(model, job) {
  if (job.is_terminal || !model.gameSettings.exportTicks) return job;
  const at = EXPORT_STEPS.indexOf(job.progress_percent);
  if (at >= 0 && at < EXPORT_STEPS.length - 1) {
    job.progress_percent = EXPORT_STEPS[at + 1];
    job.status = job.progress_percent >= 90 ? 'uploading' : 'building';
  } else {
    Object.assign(job, {
      status: 'ready',
      progress_percent: 100,
      is_terminal: true,
      artifact_size_bytes: 5 * 1024 * 1024,
      completed_at: new Date().toISOString(),
    });
  }
  return job;
}

const exportsOf = (model) => [...model.gameSettings.games.values()].flatMap((s) => s.exports);

/** A small poster-like picture, drawn here so no binary file lives in the repository. */
function mediaSvg(name) {
  const hue = [...name].reduce((h, c) => (h * 31 + c.charCodeAt(0)) % 360, 0);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="480" height="270" viewBox="0 0 480 270"><rect width="480" height="270" fill="hsl(${hue} 45% 18%)"/><circle cx="240" cy="135" r="60" fill="hsl(${hue} 70% 60%)"/><text x="240" y="250" font-family="sans-serif" font-size="22" fill="#fff" text-anchor="middle">Demo Game · ${name.replace(/[^a-z0-9-]/gi, '')}</text></svg>`;
}

function registerStore(add) {
  add('GET', '/__media/:name/', (ctx) => json(200, mediaSvg(ctx.params.name), { 'content-type': 'image/svg+xml' }));
  add('GET', '/api/games/categories/', () => CATEGORIES);
  add('GET', '/api/games/tags/', () => ({ results: TAGS }));
  add('POST', '/api/games/:id/screenshots/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    if (s.screenshots.length >= 12) fail(400, { code: 'screenshot_limit_reached', error: 'A game holds up to 12 screenshots.' });
    const id = ctx.model.gameSettings.nextId++;
    const shot = { id, image: `https://cdn.korvel.example/screenshots/${id}.png`, caption: String(ctx.body?.caption ?? '') };
    s.screenshots.push(shot);
    return json(201, shot);
  });
  add('DELETE', '/api/games/:id/screenshots/:sid/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    s.screenshots = s.screenshots.filter((x) => String(x.id) !== ctx.params.sid);
    return json(204);
  });
  add('PATCH', '/api/games/:id/social-links/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    for (const k of Object.keys(s.social_links)) if (typeof ctx.body?.[k] === 'string') s.social_links[k] = ctx.body[k];
    return { ...s.social_links };
  });
  add('DELETE', '/api/games/:id/', (ctx) => {
    const game = ownGame(ctx);
    ctx.model.games = ctx.model.games.filter((g) => g.id !== game.id);
    return json(204);
  });
  // The pinned games themselves are kept by routes/social.mjs (GET/POST /api/games/my-pinned/).
}

function registerReleases(add) {
  add('GET', '/api/games/:id/releases/', (ctx) => releaseRecord(settingsOf(ctx.model, ownGame(ctx))));
  add('PATCH', '/api/games/:id/release-settings/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    if (!['auto', 'manual'].includes(ctx.body?.release_mode)) fail(400, { release_mode: ['Choose auto or manual.'] });
    s.release.release_mode = ctx.body.release_mode;
    return releaseRecord(s);
  });
  add('POST', '/api/games/:id/releases/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    if (!s.release.has_unpublished_changes) fail(409, { code: 'nothing_to_publish', error: 'Nothing new to publish.' });
    const number = (s.release.releases[0]?.number ?? 0) + 1;
    for (const r of s.release.releases) r.is_live = false;
    s.release.releases.unshift({
      number,
      published_at: new Date().toISOString(),
      notes: [],
      is_live: true,
      notes_status: 'ready',
      source: 'manual',
    });
    Object.assign(s.release, { live_release_number: number, has_unpublished_changes: false });
    return json(201, releaseRecord(s));
  });
}

function registerMakeLive(add) {
  add('PATCH', '/api/games/:id/releases/:number/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    const release = s.release.releases.find((r) => String(r.number) === ctx.params.number);
    if (!release) fail(404);
    if (!Array.isArray(ctx.body?.notes)) fail(400, { notes: ['A list of lines is required.'] });
    release.notes = ctx.body.notes.map(String).slice(0, 3);
    release.notes_status = 'ready';
    return releaseRecord(s);
  });
  add('POST', '/api/games/:id/releases/:number/make-live/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    const release = s.release.releases.find((r) => String(r.number) === ctx.params.number);
    if (!release) fail(404);
    for (const r of s.release.releases) r.is_live = r === release;
    s.release.live_release_number = release.number;
    return releaseRecord(s);
  });
}

function registerTeam(add) {
  add('GET', '/api/games/:id/collaboration-status/', (ctx) => {
    const user = ctx.requireUser();
    return collaborationStatus(ctx.model, ownGame(ctx), user);
  });
  add('POST', '/api/games/:id/collaborators/invite/', (ctx) => {
    const game = ownGame(ctx);
    const email = String(ctx.body?.email ?? '');
    if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) fail(400, { error: 'Enter a valid email address.' });
    const s = settingsOf(ctx.model, game);
    if (s.invitations.some((i) => i.email === email && i.status === 'pending')) fail(400, { error: 'This person is already invited.' });
    const id = ctx.model.gameSettings.nextId++;
    const now = Date.now();
    const invitation = {
      id,
      email,
      token: `invite-${game.id}-${id}`,
      status: 'pending',
      created_at: new Date(now).toISOString(),
      expires_at: new Date(now + 7 * 86400000).toISOString(),
    };
    s.invitations.push(invitation);
    ctx.model.gameSettings.invitations.set(invitation.token, { gameId: game.id, invitation });
    return json(201, { id, email });
  });
  add('DELETE', '/api/games/:id/collaborators/:userId/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    if (!s.collaborators.some((c) => String(c.user.id) === ctx.params.userId)) fail(404);
    s.collaborators = s.collaborators.filter((c) => String(c.user.id) !== ctx.params.userId);
    return json(204);
  });
  add('GET', '/api/games/:id/invite-link/', (ctx) => {
    const game = ownGame(ctx);
    const link = settingsOf(ctx.model, game).inviteLink;
    return { url: `${ctx.headers.origin ?? 'https://korvel.example'}/invite/link/${link.token}`, is_active: link.is_active };
  });
  add('POST', '/api/games/:id/invite-link/', (ctx) => {
    const game = ownGame(ctx);
    const link = settingsOf(ctx.model, game).inviteLink;
    link.is_active = Boolean(ctx.body?.is_active);
    return { url: `${ctx.headers.origin ?? 'https://korvel.example'}/invite/link/${link.token}`, is_active: link.is_active };
  });
}

/** Adds the signed-in user as a collaborator of a game. */
function join(ctx, gameId) {
  const user = ctx.requireUser();
  const game = ctx.model.game(gameId);
  if (!game) fail(404, { error: 'Invitation not found' });
  const s = settingsOf(ctx.model, game);
  if (game.owner_id !== user.id && !s.collaborators.some((c) => c.user.id === user.id)) {
    s.collaborators.push({
      id: ctx.model.gameSettings.nextId++,
      user: { id: user.id, username: user.username, profile_picture: null },
      created_at: new Date().toISOString(),
      is_online: true,
    });
  }
  return { game_id: game.id };
}

function registerInvitations(add) {
  const pending = (ctx) => {
    ctx.requireUser();
    const found = ctx.model.gameSettings.invitations.get(ctx.params.token);
    if (!found) fail(404, { error: 'Invitation not found' });
    return found;
  };
  add('GET', '/api/games/invitations/:token/', (ctx) => {
    const { gameId, invitation } = pending(ctx);
    const game = ctx.model.game(gameId);
    const owner = ctx.model.users.find((u) => u.id === game?.owner_id);
    return { game_name: game?.title ?? '', invited_by_username: owner?.username ?? '', status: invitation.status };
  });
  add('POST', '/api/games/invitations/:token/accept/', (ctx) => {
    const { gameId, invitation } = pending(ctx);
    if (invitation.status !== 'pending') fail(400, { error: `This invitation has been ${invitation.status}.` });
    invitation.status = 'accepted';
    return join(ctx, gameId);
  });
  add('POST', '/api/games/invitations/:token/decline/', (ctx) => {
    const { invitation } = pending(ctx);
    if (invitation.status !== 'pending') fail(400, { error: `This invitation has been ${invitation.status}.` });
    invitation.status = 'declined';
    return {};
  });
  add('POST', '/api/games/invite-links/:token/accept/', (ctx) => {
    ctx.requireUser();
    for (const [id, s] of ctx.model.gameSettings.games) {
      if (s.inviteLink.token === ctx.params.token && s.inviteLink.is_active) return join(ctx, Number(id));
    }
    return fail(404, { error: 'This invite link is not active.' });
  });
}

function registerExports(add) {
  add('GET', '/api/games/:id/exports/', (ctx) => {
    const s = settingsOf(ctx.model, ownGame(ctx));
    return { results: s.exports.map((job) => ({ ...advanceExport(ctx.model, job) })) };
  });
  add('POST', '/api/games/:id/exports/', (ctx) => {
    const game = ownGame(ctx);
    const format = String(ctx.body?.format ?? '');
    if (!['macos', 'windows', 'web', 'code'].includes(format)) fail(400, { error: 'Unknown export format.' });
    const s = settingsOf(ctx.model, game);
    const reuse = !ctx.body?.force_rebuild && s.exports.find((j) => j.format === format && !j.is_terminal);
    if (reuse) return { ...reuse };
    const job = {
      id: ctx.model.gameSettings.nextId++,
      format,
      status: 'queued',
      progress_percent: 0,
      current_step: null,
      artifact_size_bytes: null,
      is_expired: false,
      is_terminal: false,
      created_at: new Date().toISOString(),
      completed_at: null,
      error_message: null,
    };
    s.exports.unshift(job);
    return json(201, { ...job });
  });
  add('GET', '/api/games/exports/:exportId/', (ctx) => {
    ctx.requireUser();
    const job = exportsOf(ctx.model).find((j) => String(j.id) === ctx.params.exportId);
    if (!job) fail(404);
    return { ...advanceExport(ctx.model, job) };
  });
  add('GET', '/api/games/exports/:exportId/presign/', (ctx) => {
    ctx.requireUser();
    const job = exportsOf(ctx.model).find((j) => String(j.id) === ctx.params.exportId);
    if (!job || job.status !== 'ready') fail(404);
    return { url: `https://downloads.korvel.example/exports/${job.id}.zip` };
  });
}

function registerChatRoom(add) {
  const roomGame = (ctx) => {
    const user = ctx.requireUser();
    const game = ctx.model.games.find((g) => (g.public_id ?? `g${g.id}`) === ctx.params.ref);
    if (!game || game.owner_id !== user.id) fail(404);
    return game;
  };
  add('GET', '/api/play/games/:ref/chat/', (ctx) => {
    const game = roomGame(ctx);
    return { results: [], has_more: false, room: { room_id: ctx.params.ref, enabled: settingsOf(ctx.model, game).chat_enabled } };
  });
  add('PATCH', '/api/play/games/:ref/chat/settings/', (ctx) => {
    const s = settingsOf(ctx.model, roomGame(ctx));
    s.chat_enabled = Boolean(ctx.body?.enabled);
    return { room_id: ctx.params.ref, enabled: s.chat_enabled };
  });
}

export default function registerGameSettings({ add }) {
  registerStore(add);
  registerReleases(add);
  registerMakeLive(add);
  registerTeam(add);
  registerInvitations(add);
  registerExports(add);
  registerChatRoom(add);
}

/** The demo game's store page, a collaborator, a release and a finished export. */
export function seedGameSettings(model, gameId) {
  const game = model.game(gameId);
  if (!game) return;
  const s = settingsOf(model, game);
  s.tagline = 'Fly, dodge and blip through a tiny starfield.';
  s.description =
    '## A tiny space game\n\nSteer the ship with the **arrow keys** and press space to blip.\n\n- Made in the studio\n- Runs in any browser';
  s.category_id = 1;
  s.tag_ids = [1, 5, 8];
  s.release_date = '2026-06-01';
  s.images.poster_image = 'media:poster';
  s.screenshots = [{ id: model.gameSettings.nextId++, image: 'media:ship', caption: 'The ship' }];
  s.social_links.discord = 'https://discord.gg/korvel-demo';
  s.collaborators = [
    {
      id: model.gameSettings.nextId++,
      user: { id: 9001, username: 'mira', profile_picture: null },
      created_at: '2026-06-02T09:00:00Z',
      is_online: false,
    },
  ];
  s.release = {
    release_mode: 'auto',
    live_release_number: 2,
    has_unpublished_changes: false,
    releases: [
      {
        number: 2,
        published_at: '2026-06-03T12:00:00Z',
        notes: ['Faster ship', 'A blip in space'],
        is_live: true,
        notes_status: 'ready',
        source: 'auto',
      },
      { number: 1, published_at: '2026-06-01T12:00:00Z', notes: ['First flight'], is_live: false, notes_status: 'ready', source: 'auto' },
    ],
  };
  s.exports = [
    {
      id: model.gameSettings.nextId++,
      format: 'web',
      status: 'ready',
      progress_percent: 100,
      current_step: null,
      artifact_size_bytes: 3 * 1024 * 1024,
      is_expired: false,
      is_terminal: true,
      created_at: '2026-06-01T12:30:00Z',
      completed_at: '2026-06-01T12:31:00Z',
      error_message: null,
    },
  ];
}
