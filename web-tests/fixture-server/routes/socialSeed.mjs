// The collections and people of the fixture's users: the state the social routes keep and
// the seed that fills it for one user (the demo account of `make run`, or a test's user).

export function createSocialState() {
  return {
    /** User id -> [{game_id, last_played_at, total_seconds, playing_now, updated_since_last_play}], newest first. */
    recent: new Map(),
    /** "<user id>:<game id>" -> when the favourite was saved. */
    savedAt: new Map(),
    /** User id -> pinned game ids. */
    pinned: new Map(),
    /** "<user id>:<username>": who blocked whom. */
    blocks: new Set(),
    /** Username -> {display_name, bio, links}: what a person wrote on their profile. */
    profiles: new Map(),
  };
}

const DAY = 86_400_000;
const ago = (days) => new Date(Date.now() - days * DAY).toISOString();

/** A public record of a game as the play and saved reads give it. */
function publicRecord(id, name, user, { publishedDaysAgo = 20, plays = 0, players = 0, playingNow = 0 } = {}) {
  const slug = name.toLowerCase().replace(/[^a-z0-9]+/g, '-');
  return {
    id,
    public_id: `pub${id}`,
    slug,
    name,
    title: name,
    user,
    visibility: 'published',
    is_public: true,
    published_at: ago(publishedDaysAgo),
    created_at: ago(publishedDaysAgo + 5),
    play_count: plays,
    players_total: players,
    playing_now: playingNow,
    players_7d: players,
    poster_url: null,
    cover_url: null,
  };
}

/**
 * Fills a user's collections: games of two other creators to play, favour and follow, a
 * profile, recently played rows and, when `ownGames`, published and private games of their own.
 */
export function seedSocial(model, userId, { ownGames = false } = {}) {
  const user = model.users.find((u) => u.id === userId);
  const add = (record) => {
    if (!model.publicGames.some((g) => g.id === record.id)) model.publicGames.push(record);
  };
  add(publicRecord(101, 'Moon Miner', 'ada', { plays: 5400, players: 830, playingNow: 5 }));
  add(publicRecord(201, 'Loop Lab', 'grace', { publishedDaysAgo: 40, plays: 120, players: 45 }));
  add(publicRecord(202, 'Lantern Drift', 'grace', { publishedDaysAgo: 3, plays: 12, players: 7 }));
  const others = ['ada', 'grace'].filter((n) => n !== user.username);
  model.playSocial.follows.add(`${userId}:${others.at(-1)}`);
  model.playSocial.favorites.add(`${userId}:201`);
  model.social.savedAt.set(`${userId}:201`, ago(2));
  model.social.recent.set(userId, [
    { game_id: 101, last_played_at: ago(1), total_seconds: 2520, playing_now: 5, updated_since_last_play: false },
    { game_id: 202, last_played_at: ago(2), total_seconds: 300, playing_now: 0, updated_since_last_play: true },
    { game_id: 201, last_played_at: ago(8), total_seconds: 40, playing_now: 0, updated_since_last_play: false },
  ]);
  model.social.profiles.set('grace', {
    display_name: 'Grace H.',
    bio: 'Loops, lanterns and small puzzles.',
    links: [{ label: 'Site', url: 'https://grace.example.test/games' }],
  });
  model.social.profiles.set(user.username, {
    display_name: `${user.username[0].toUpperCase()}${user.username.slice(1)} Maker`,
    bio: 'I make small games about flying things.',
    links: [{ url: 'https://korvel.example.test/' + user.username }],
    seals: [{ key: 'players_25', tier: 'rare', game_name: 'Sky Courier' }],
  });
  seedActivity(model, userId, others.at(-1));
  if (ownGames) {
    model.games.push(
      {
        id: 302,
        owner_id: userId,
        title: 'Sky Courier',
        slug: 'sky-courier',
        engine: 'web',
        is_public: true,
        visibility: 'published',
        created_at: ago(30),
        edited_at: ago(6),
        published_at: ago(6),
        players_7d: 14,
        files: [],
      },
      {
        id: 303,
        owner_id: userId,
        title: 'Paper Orchard',
        slug: 'paper-orchard',
        engine: 'web',
        is_public: false,
        visibility: 'private',
        created_at: ago(25),
        edited_at: ago(9),
        files: [],
      },
    );
    add(publicRecord(302, 'Sky Courier', user.username, { publishedDaysAgo: 6, plays: 310, players: 40 }));
    const plan = model.plans.create(userId, { prompt: 'A cozy lighthouse keeper game where storms roll in at night' });
    Object.assign(plan, {
      status: 'ready',
      title: 'Lighthouse Nights',
      progress: { idea: 'done', gameplay: 'done', direction: 'done', world: 'done', look: 'done' },
    });
  }
}

/** The activity feed of a user: a follower, a favourite, players and a chat thread in a room of their game. */
function seedActivity(model, userId, other) {
  const game = { id: 302, name: 'Sky Courier', poster_url: null };
  const person = { username: other, display_name: model.social.profiles.get(other)?.display_name ?? null, avatar_url: null };
  const item = (id, kind, category, days, extra = {}) => ({
    id,
    kind,
    category,
    title: '',
    body: '',
    url: `/studio/${game.id}`,
    is_read: false,
    updated_at: ago(days),
    count: 1,
    actors: [],
    game,
    data: {},
    ...extra,
  });
  const items = [
    item(9001, 'new_follower', 'players', 0.01, { actors: [person], url: `/u/${other}`, title: `${other} followed you` }),
    item(9002, 'chat_message', 'chats', 0.02, {
      count: 2,
      actors: [person],
      title: '2 new messages in Sky Courier',
      body: 'Love the wind physics!',
      data: { room_id: 'room-302' },
      url: '/activity?room=room-302',
    }),
    item(9003, 'game_favorite', 'players', 0.5, { count: 3, actors: [person], title: `${other} and 2 others favorited Sky Courier` }),
    item(9004, 'creator_game_live', 'players', 1.2, {
      actors: [person],
      title: `${other} made Lantern Drift live`,
      game: { id: 202, name: 'Lantern Drift', poster_url: null },
      url: '/game/lantern-drift',
    }),
    item(9005, 'ai_build_finished', 'ai', 3, {
      title: 'Your Sky Courier build is ready',
      body: 'Version 4 added the storm level.',
      action: { kind: 'open', url: `/studio/${game.id}` },
    }),
    item(9006, 'new_player', 'players', 9, { count: 12, is_read: true, title: '12 new players on Sky Courier today' }),
  ];

  model.activity.set(userId, items);
  model.unread.set(userId, { total: 5, ai: 1, players: 3, chats: 1 });
  model.chatRooms.set(userId, [
    {
      room_id: 'room-302',
      game,
      enabled: true,
      unread: 2,
      online: 3,
      last_message: { id: 41, author: { username: other }, text: 'Love the wind physics!', created_at: ago(0.02) },
    },
  ]);
}
