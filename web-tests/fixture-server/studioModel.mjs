// The agent side of the fixture: each game's conversation, its runs, its prompt queue
// and steering notes. Runs are scripted and advance one step per studio poll, so a
// test drives a whole run by polling (the page does that on its own).

const BASE_TIME = Date.parse('2026-05-01T09:00:00Z');
export const PLAY_ORIGIN = 'https://play.korvel.example';

// Where builds are played. The browser rig points it at its loopback game server, so a
// studio preview loads a real test game instead of a host outside loopback.
let playOrigin = PLAY_ORIGIN;
export function setPlayOrigin(origin) {
  playOrigin = origin ?? PLAY_ORIGIN;
}
export const currentPlayOrigin = () => playOrigin;

/** A run as tests script it; every field is optional. */
export const DEFAULT_RUN = {
  steps: ['Reading your game', 'Writing the code'],
  outcome: 'complete',
  error_code: null,
  error_message: null,
  self_reported: false,
  declined_alternative: null,
  /** The cancel request is answered but the run still ends with its outcome. */
  lateCancel: false,
  /** The cancel request stops the run before it did anything. */
  noOpCancel: false,
  build_summary: 'Added the changes you asked for.',
  /** A pending question {questions: [...]} the run ends with, in place of its summary
   *  (outcome "complete"), or stops for (outcome "awaiting_input"). */
  question: null,
  /** A plan {content, preview} the run ends with when its outcome is "awaiting_approval". */
  plan: null,
  /** Helpers {key: record} the run reports while it is live. */
  subagents: null,
};

export function createStudioState() {
  const state = {
    games: new Map(),
    nextMessageId: 5000,
    nextSession: 1,
    nextQueueId: 900,
    nextSteer: 1,
    nextJob: 1,
    clock: BASE_TIME,
    /** Runs scripted for the next dispatches of any game, in order. */
    scripted: [],
    /** Requests to generate/continue answered 503 "no healthy workers" before working. */
    busy: 0,
    /** Order of messages and activity entries as they happened (the timeline sorts by it). */
    order: new WeakMap(),
    ordinal: 0,
    tick(record) {
      state.order.set(record, ++state.ordinal);
      return record;
    },
    /** A creation time after every earlier one. */
    stamp() {
      state.clock = Math.max(state.clock + 1000, Date.now());
      return new Date(state.clock).toISOString();
    },
    game(id) {
      const key = Number(id);
      if (!state.games.has(key)) state.games.set(key, emptyGame());
      return state.games.get(key);
    },
    message(gameId, fields) {
      const record = {
        id: state.nextMessageId++,
        role: 'assistant',
        content: '',
        created_at: state.stamp(),
        message_type: 'text',
        metadata: {},
        session_id: null,
        reverted: false,
        ...fields,
      };
      state.tick(record);
      state.game(gameId).messages.push(record);
      return record;
    },
    script(run) {
      state.scripted.push({ ...DEFAULT_RUN, ...run });
    },
    /** A run played to its end at once, for long histories: its prompt, every step, its end. */
    playThrough(gameId, prompt, run) {
      state.script(run);
      startRun(state, gameId, { prompt });
      while (state.game(gameId).run?.active) advanceRun(state, gameId);
    },
  };
  seed(state);
  return state;
}

function emptyGame() {
  return {
    messages: [],
    /** Every run of the game, oldest first (the timeline draws their activity). */
    runs: [],
    run: null,
    lastRun: null,
    queue: [],
    queuePaused: false,
    steerOnSend: false,
    steering: [],
    heartbeats: 0,
    status: 'ready',
    claudeSessionId: null,
    downloadUrl: null,
    defaultRunMode: null,
    defaultTierId: null,
    gameType: null,
    previewJobs: new Map(),
    version: 1,
  };
}

function seed(state) {
  const g = state.game(101);
  g.claudeSessionId = 'cs-101';
  g.downloadUrl = `${playOrigin}/moon-miner/${'a1'.repeat(8)}/`;
  const at = (n) => new Date(BASE_TIME + n * 1000).toISOString();
  g.messages.push(
    {
      id: 4001,
      role: 'user',
      content: 'Make a game about mining on the moon',
      created_at: at(1),
      message_type: 'text',
      metadata: {},
      session_id: 'gen-seed101',
      reverted: false,
    },
    {
      id: 4002,
      role: 'assistant',
      content: 'Starting your build...',
      created_at: at(2),
      message_type: 'generation',
      metadata: { status: 'complete', summary: 'Build completed.', steps: ['Dug the first tunnel'], activity_log: [] },
      session_id: 'gen-seed101',
      reverted: false,
    },
    {
      id: 4003,
      role: 'assistant',
      content: 'Your moon mining game is ready: dig for ore and dodge meteors.',
      created_at: at(3),
      message_type: 'summary',
      metadata: {},
      session_id: 'gen-seed101',
      reverted: false,
    },
  );
  for (const m of g.messages) state.tick(m);
  state.clock = BASE_TIME + 10_000;
}

/** The studio fields of a game record. */
export function studioGameFields(state, game) {
  const g = state.game(game.id);
  const fields = {
    name: game.title,
    status: g.run && g.run.active ? 'processing' : g.status,
    prompt: g.messages.find((m) => m.role === 'user')?.content ?? null,
    chat_messages: g.messages.slice(-50),
    chat_messages_has_more: g.messages.length > 50,
    engine_session_id: g.run && g.run.active ? g.run.session_id : null,
    claude_session_id: g.claudeSessionId,
    plan_first: false,
    download_url: g.downloadUrl,
    platform_tier: 'web',
    engine_kind: game.engine,
    engine_game_name: game.title,
    default_run_mode: g.defaultRunMode,
    default_tier_id: g.defaultTierId,
    next_features: ['Add a boss', 'Add sound'],
    game_type: g.gameType,
  };
  return fields;
}

/** Starts a run for a game; gives the new session id. */
/** How many of a finished run's entries its card carries. */
export const CARD_ACTIVITY_KEPT = 20;

export function startRun(state, gameId, { prompt, runMode = 'agent', action = null, prefix = 'run-', promptMetadata = null }) {
  const g = state.game(gameId);
  const spec = state.scripted.shift() ?? { ...DEFAULT_RUN };
  const session_id = `${prefix}${state.nextSession++}`;
  g.run = { ...spec, session_id, active: true, status: 'in_progress', step: 0, op: 0, log: [], runMode, cancelRequested: false, action };
  g.runs.push(g.run);
  g.claudeSessionId ??= `cs-${gameId}`;
  if (prompt !== undefined)
    state.message(gameId, { role: 'user', content: prompt, session_id, ...(promptMetadata ? { metadata: promptMetadata } : {}) });
  g.run.cardId = state.message(gameId, {
    role: 'assistant',
    content: action === 'compact' ? 'Summarizing our conversation…' : 'Applying changes...',
    message_type: 'generation',
    metadata: { status: 'in_progress', summary: 'Preparing...', steps: [], activity_log: [], ...(action ? { action } : {}) },
    session_id,
  }).id;
  return session_id;
}

/** A step is its message, or {message, ...fields} for a tool call with its own fields (attachments). */
function logEntry(state, run, step) {
  run.op += 1;
  const fields = typeof step === 'string' ? { message: step } : step;
  const entry = {
    seq: run.op,
    op: run.op,
    rev: 0,
    entry_id: `${run.session_id}-e${run.op}`,
    agent_id: '',
    type: 'progress',
    category: 'progress',
    ...fields,
    timestamp: new Date().toISOString(),
  };
  state.tick(entry);
  run.log.push(entry);
}

function finish(state, gameId, status) {
  const g = state.game(gameId);
  const run = g.run;
  run.active = false;
  run.status = status;
  const card = g.messages.find((m) => m.id === run.cardId);
  // Like the server, the card keeps only the newest entries; the rest is read in pages.
  const kept = run.log.slice(-CARD_ACTIVITY_KEPT);
  if (card)
    card.metadata = {
      ...card.metadata,
      status,
      activity_log: kept,
      ...(kept.length < run.log.length ? { activity_log_truncated: true } : {}),
    };
  if (status === 'complete') {
    const hash = (state.nextSession * 7919).toString(16).padStart(12, '0');
    run.game_url = `${playOrigin}/game-${gameId}/${hash}/`;
    g.downloadUrl = run.game_url;
    if (run.question) {
      const asked = {
        content: 'A few questions before I build.',
        message_type: 'question',
        metadata: { pending_question: run.question },
        session_id: run.session_id,
      };
      run.questionId = state.message(gameId, asked).id;
    } else {
      state.message(gameId, { content: run.build_summary, message_type: 'summary', session_id: run.session_id });
    }
  }
  if (status === 'awaiting_approval' && run.plan) {
    const metadata = { plan_status: 'pending', ...(run.plan.preview ? { plan_preview: run.plan.preview } : {}) };
    run.planId = state.message(gameId, { content: run.plan.content, message_type: 'plan', metadata, session_id: run.session_id }).id;
  }
  // A run that stops to ask: its question stays open until the next prompt answers it.
  if (status === 'awaiting_input' && run.question) {
    run.questionId = state.message(gameId, {
      content: 'A few questions before I build.',
      message_type: 'question',
      metadata: { pending_question: run.question },
      session_id: run.session_id,
    }).id;
  }
  g.lastRun = run;
  for (const note of g.steering) if (note.status === 'pending') note.status = 'followup';
  // The server sends the next queued prompt when a run ends.
  if (!g.queuePaused && g.queue.length > 0) {
    const [next, ...rest] = g.queue;
    g.queue = rest.map((item, position) => ({ ...item, position }));
    startRun(state, gameId, { prompt: next.prompt });
  }
}

/** One step of the game's run, taken on each studio poll. */
export function advanceRun(state, gameId) {
  const g = state.game(gameId);
  const run = g.run;
  if (!run || !run.active) return;
  for (const note of g.steering) if (note.status === 'pending' && note.session_id === run.session_id) note.status = 'delivered';
  if (run.cancelRequested && !run.lateCancel) {
    run.no_op_cancel = run.noOpCancel;
    finish(state, gameId, 'cancelled');
    return;
  }
  if (run.step < run.steps.length) {
    logEntry(state, run, run.steps[run.step]);
    run.step += 1;
    return;
  }
  finish(state, gameId, run.outcome);
}

/** The poll's view of a run. */
export function generationView(run, sinceOp) {
  if (!run) return null;
  const view = {
    session_id: run.session_id,
    active: run.active,
    status: run.status,
    run_mode: run.runMode,
    activity_delta: run.log.filter((e) => e.op > sinceOp),
    activity_cursor: run.op,
    claude_session_id: null,
  };
  if (run.subagents && run.active) view.subagents = run.subagents;
  if (run.status === 'complete')
    Object.assign(view, {
      playable: true,
      game_url: run.game_url,
      build_summary: run.build_summary,
      build_counts: { helpers_finished: 1, files_changed: 2 },
    });
  if (run.status === 'failed') {
    Object.assign(view, {
      error_code: run.error_code,
      error_message: run.error_message,
      error_ref: `ref-${run.session_id}`,
      self_reported: run.self_reported,
      declined_alternative: run.declined_alternative,
    });
  }
  if (run.no_op_cancel) view.no_op_cancel = true;
  return view;
}
