// In-memory data of the fixture API: users, sign-in keys, games and their files.
// Every test starts from the same seed (reset() restores it).
import { createHash, randomBytes } from 'node:crypto';
import { createStudioState } from './studioModel.mjs';
import { createPlanState } from './planModel.mjs';
import { createUploadState } from './routes/uploads.mjs';
import { createArtState } from './routes/art.mjs';
import { createServicesState } from './routes/services.mjs';
import { createGameSettingsState } from './routes/gameSettings.mjs';
import { createAccountState } from './routes/account.mjs';
import { createCompanyState } from './routes/companyModel.mjs';
import { createGameChatState } from './routes/gameChat.mjs';
import { createSocialState } from './routes/socialSeed.mjs';

export const SEED_KEY = 'fixturekey0000000000000000000000000000001';

export function sha256Hex(text) {
  return createHash('sha256').update(text).digest('hex');
}

function seedUsers() {
  return [
    {
      id: 1,
      username: 'ada',
      email: 'ada@example.test',
      password: 'correct horse',
      has_seen_welcome: true,
      acquisition_source: null,
      date_joined: '2026-01-02T10:00:00Z',
      has_password: true,
      profile_picture: null,
      is_staff: false,
      engine_preference: 'web',
      organization: null,
    },
    {
      id: 2,
      username: 'grace',
      email: 'grace@example.test',
      password: 'hopper1906',
      has_seen_welcome: false,
      acquisition_source: null,
      date_joined: '2026-03-04T10:00:00Z',
      has_password: true,
      profile_picture: null,
      is_staff: true,
      engine_preference: 'godot',
      organization: { id: 7, name: 'Compiler Works', role: 'owner' },
    },
  ];
}

function seedGames() {
  const files = (entries) =>
    entries.map(([path, content]) => ({ path, content, size: Buffer.byteLength(content), content_hash: sha256Hex(content) }));
  return [
    {
      id: 101,
      owner_id: 1,
      title: 'Moon Miner',
      slug: 'moon-miner',
      engine: 'web',
      is_public: true,
      created_at: '2026-05-01T09:00:00Z',
      files: files([
        ['index.html', '<!doctype html><title>Moon Miner</title>'],
        ['src/main.js', 'console.log("mine");\n'],
      ]),
    },
    {
      id: 102,
      owner_id: 1,
      title: 'Cave Runner',
      slug: 'cave-runner',
      engine: 'godot',
      is_public: false,
      created_at: '2026-05-02T09:00:00Z',
      files: files([['project.godot', '[application]\nconfig/name="Cave Runner"\n']]),
    },
    {
      id: 201,
      owner_id: 2,
      title: 'Loop Lab',
      slug: 'loop-lab',
      engine: 'web',
      is_public: true,
      created_at: '2026-05-03T09:00:00Z',
      files: files([['index.html', '<!doctype html><title>Loop Lab</title>']]),
    },
  ];
}

export function createModel() {
  const model = {
    users: [],
    keys: new Map(),
    games: [],
    nextId: 1000,
    verifications: new Map(),
    registrations: [],
    eventBatches: [],
    handoffs: new Map(),
    desktopRelease: null,
    socketTickets: new Map(),
    socketConnections: [],
    socketSilent: false,
    unread: new Map(),
    /** User id -> activity items, newest first. */
    activity: new Map(),
    /** User id -> the chat rooms of the user's games, as GET /chat/rooms/mine/ lists them. */
    chatRooms: new Map(),
    siteBanner: { visible: false, text: '', color: 'foreground' },
    errorReports: [],
    registrationSignsIn: false,
    /** Game id (string) -> WebSocket URL of a sync stand-in serving that game; set by whoever starts one. */
    syncUrls: new Map(),
    /** The agent conversations, runs, queues and steering notes of the games. */
    studio: null,
    /** Uploaded assets and reference images (routes/uploads.mjs). */
    uploads: null,
    /** Rosters and own web addresses of games (routes/services.mjs). */
    services: null,
    /** Public game records by id and public id; tests add the games they play. */
    publicGames: [],
    playFeatures: { player_shell: true, game_chat: false },
    playSessions: [],
    plays: [],
    /** Favourites ("<user id>:<game id>"), follows ("<user id>:<username>"), game reports. */
    playSocial: { favorites: new Set(), follows: new Set(), reports: [] },
    reset() {
      model.users = seedUsers();
      model.keys = new Map([[SEED_KEY, 1]]);
      model.games = seedGames();
      model.nextId = 1000;
      model.verifications = new Map();
      model.registrations = [];
      model.eventBatches = [];
      // code -> {userId, isNew, provider}: sign-ins finished in the browser, not yet exchanged
      model.handoffs = new Map();
      model.desktopRelease = { version: '1.2.0', downloads: ['macos', 'macos-intel', 'windows', 'linux'] };
      model.socketTickets = new Map();
      model.socketConnections = [];
      model.socketSilent = false;
      model.unread = new Map();
      model.activity = new Map();
      model.chatRooms = new Map();
      model.siteBanner = { visible: false, text: '', color: 'foreground' };
      model.launchPromo = undefined;
      model.numbers = undefined;
      model.impressions = [];
      model.errorReports = [];
      model.registrationSignsIn = false;
      model.syncUrls.clear();
      model.codeCompletion = null;
      model.codeCompletionRequests = [];
      model.studio = createStudioState();
      model.uploads = createUploadState();
      model.art = createArtState();
      model.services = createServicesState();
      model.gameSettings = createGameSettingsState();
      model.timelineContract = null;
      model.turnFeedback = new Map();
      model.syncTokensIssued = 0;
      model.publicGames = [];
      model.playFeatures = { player_shell: true, game_chat: false };
      model.playSessions = [];
      model.plays = [];
      model.playSocial = { favorites: new Set(), follows: new Set(), reports: [], problemReports: [] };
      model.gameChat = createGameChatState();
      model.social = createSocialState();
      model.plans = createPlanState();
      // user id -> usage record; unset users get the default below
      model.usage = new Map();
      model.defaultUsage = { plan_chat_available: true, plan_chat_default: false };
      model.concepts = [];
      model.referenceUploads = 0;
      model.onboarding = new Map();
      model.takenUsernames = new Set(['taken_name']);
      model.account = createAccountState();
      model.company = createCompanyState(model.users);
    },
    usageOf(userId) {
      return { ...model.defaultUsage, ...(model.usage.get(userId) ?? {}) };
    },
    unreadOf(userId) {
      return model.unread.get(userId) ?? { total: 0, ai: 0, players: 0, chats: 0 };
    },
    /** Issues a new sign-in key for a user. */
    issueKey(userId) {
      const key = randomBytes(20).toString('hex');
      model.keys.set(key, userId);
      return key;
    },
    userByKey(key) {
      const id = model.keys.get(key);
      return id === undefined ? null : (model.users.find((u) => u.id === id) ?? null);
    },
    userByLogin(login) {
      const needle = String(login ?? '').toLowerCase();
      return model.users.find((u) => u.username.toLowerCase() === needle || u.email.toLowerCase() === needle) ?? null;
    },
    game(id) {
      return model.games.find((g) => g.id === Number(id)) ?? null;
    },
  };
  model.reset();
  return model;
}

/** The user record as the API sends it (no password). */
export function publicUser(user) {
  const { password: _password, ...rest } = user;
  return rest;
}

export function publicGame(game) {
  const { files: _files, ...rest } = game;
  return rest;
}
