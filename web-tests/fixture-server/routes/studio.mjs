// The studio's agent endpoints: history, the studio poll, prompts (generate, continue,
// steering), cancel, compaction, the prompt queue, rewind and preview builds.
import { fail, json } from '../fixture.mjs';
import { advanceRun, currentPlayOrigin, generationView, startRun, studioGameFields } from '../studioModel.mjs';
import { ownGame } from './games.mjs';
import { applyGameSettingsPatch, gameSettingsFields } from './gameSettings.mjs';

function busy(model) {
  if (model.studio.busy > 0) {
    model.studio.busy -= 1;
    fail(503, { error: 'no healthy workers available' });
  }
}

const queueItem = (item) => ({ ...item });

export default function registerStudio({ add }) {
  add('GET', '/api/games/:id/messages/', (ctx) => {
    const game = ownGame(ctx);
    const all = ctx.model.studio.game(game.id).messages;
    const before = Number(ctx.query.before_id ?? Infinity);
    const size = Math.max(1, Math.min(100, Number(ctx.query.page_size ?? 50) || 50));
    const older = all.filter((m) => m.id < before);
    const page = older.slice(-size).reverse();
    return { results: page, has_more: older.length > size };
  });

  add('GET', '/api/games/:id/studio-poll/', (ctx) => {
    const game = ownGame(ctx);
    const state = ctx.model.studio;
    const g = state.game(game.id);
    advanceRun(state, game.id);
    const since = ctx.query.messages_since ? Date.parse(ctx.query.messages_since) : null;
    const run = g.run;
    const sinceOp = Number(ctx.query.activity_since_op ?? 0) || 0;
    return {
      generation: generationView(run, sinceOp),
      queue: { items: g.queue.map(queueItem), paused: g.queuePaused },
      steer_on_send: g.steerOnSend,
      steering: g.steering.map((n) => ({ ...n })),
      collaboration: {
        owner_is_online: true,
        is_owner: true,
        my_role: 'owner',
        owner: { id: 1, username: 'ada', profile_picture: null },
        prompt_locked_by: null,
        collaborators: [],
        pending_invitations: [],
      },
      new_messages: since === null ? [] : g.messages.filter((m) => Date.parse(m.created_at) > since),
      server_time: new Date().toISOString(),
    };
  });

  add('POST', '/api/games/:id/heartbeat/', (ctx) => {
    const game = ownGame(ctx);
    ctx.model.studio.game(game.id).heartbeats += 1;
    return json(204);
  });

  add('POST', '/api/games/:id/ensure-game-type/', (ctx) => {
    const game = ownGame(ctx);
    const g = ctx.model.studio.game(game.id);
    g.gameType ??= 'arcade';
    return { game_type: g.gameType };
  });

  add('PATCH', '/api/games/:id/', (ctx) => {
    const game = ownGame(ctx);
    const g = ctx.model.studio.game(game.id);
    if (typeof ctx.body?.default_run_mode === 'string') g.defaultRunMode = ctx.body.default_run_mode;
    if (typeof ctx.body?.default_tier_id === 'string') g.defaultTierId = ctx.body.default_tier_id;
    applyGameSettingsPatch(ctx.model, game, ctx.body);
    return { id: game.id, ...studioGameFields(ctx.model.studio, game), ...gameSettingsFields(ctx.model, game, ctx.headers.host) };
  });

  add('POST', '/api/games/generate/', (ctx) => {
    const user = ctx.requireUser();
    const prompt = String(ctx.body?.prompt ?? '').trim();
    if (!prompt) fail(400, { prompt: ['This field may not be blank.'] });
    busy(ctx.model);
    const id = ctx.model.nextId++;
    ctx.model.games.push({
      id,
      owner_id: user.id,
      title: prompt.slice(0, 40),
      slug: `game-${id}`,
      engine: 'web',
      is_public: false,
      created_at: new Date().toISOString(),
      files: [],
    });
    const session_id = startRun(ctx.model.studio, id, { prompt, runMode: ctx.body?.run_mode ?? 'agent', prefix: 'gen-' });
    return { game_id: id, session_id };
  });

  add('POST', '/api/games/:id/continue/', (ctx) => {
    const game = ownGame(ctx);
    const state = ctx.model.studio;
    const g = state.game(game.id);
    const prompt = String(ctx.body?.prompt ?? '').trim();
    if (!prompt && !(ctx.body?.style_reference_urls ?? []).length) fail(400, { prompt: ['This field may not be blank.'] });
    busy(ctx.model);
    const running = g.run && g.run.active;
    if (ctx.body?.steer === true && running) {
      if (!g.steerOnSend) fail(409, { error: 'generation_in_progress', message: 'A run is going.' });
      const steer_id = `st-${state.nextSteer++}`;
      const message = state.message(game.id, {
        role: 'user',
        content: prompt,
        metadata: { steering: true, steer_id },
        session_id: g.run.session_id,
      });
      g.steering.push({
        steer_id,
        kind: 'note',
        text: prompt,
        status: 'pending',
        reason: null,
        message_id: message.id,
        session_id: g.run.session_id,
        followup_session_id: null,
        created_at: message.created_at,
      });
      return { route: 'steer', steer: { steer_id, kind: 'note', status: 'pending', message_id: message.id, session_id: g.run.session_id } };
    }
    if (running) fail(409, { error: 'generation_in_progress', message: 'A run is going.' });
    // Borrowed games are the user's own; the prompt keeps their names for the chat.
    const borrowed = (ctx.body?.reference_game_ids ?? [])
      .map((id) => ctx.model.game(String(id)))
      .filter((other) => other && other.owner_id === game.owner_id);
    const promptMetadata = borrowed.length ? { reference_games: borrowed.map((other) => ({ id: other.id, name: other.title })) } : null;
    // The approval prompt marks the waiting plans approved.
    if (prompt.startsWith('The user has approved the plan')) {
      for (const m of g.messages)
        if (m.message_type === 'plan' && m.metadata?.plan_status === 'pending') m.metadata = { ...m.metadata, plan_status: 'approved' };
    }
    const session_id = startRun(state, game.id, { prompt, runMode: ctx.body?.run_mode ?? 'agent', promptMetadata });
    return { session_id, route: 'build' };
  });

  // A run's activity in pages of `page_size` (at most 100) by sequence number: with
  // `before_seq` the newest entries below it, with `after_seq` the oldest above it,
  // without either the newest; `has_more` tells whether more lie beyond the page.
  add('GET', '/api/games/:id/activity/', (ctx) => {
    const game = ownGame(ctx);
    const run = ctx.model.studio.game(game.id).runs.find((r) => r.session_id === String(ctx.query.session_id ?? ''));
    if (!run) fail(404);
    const size = Math.max(1, Math.min(100, Number(ctx.query.page_size) || 100));
    const agent = ctx.query.agent_id;
    const log = run.log.filter((e) => agent === undefined || e.agent_id === String(agent));
    const before = Number(ctx.query.before_seq);
    const after = Number(ctx.query.after_seq);
    if (Number.isFinite(after) && ctx.query.after_seq !== undefined) {
      const above = log.filter((e) => e.seq > after);
      return { entries: above.slice(0, size), has_more: above.length > size };
    }
    const below = ctx.query.before_seq !== undefined && Number.isFinite(before) ? log.filter((e) => e.seq < before) : log;
    return { entries: below.slice(-size), has_more: below.length > size };
  });

  // The first and last entries of each named run (helpers' entries left out); runs the
  // game does not have are missing from the answer.
  add('GET', '/api/games/:id/activity/bookends/', (ctx) => {
    const game = ownGame(ctx);
    const ids = String(ctx.query.session_ids ?? '')
      .split(',')
      .filter(Boolean);
    const sessions = {};
    for (const id of ids) {
      const run = ctx.model.studio.game(game.id).runs.find((r) => r.session_id === id);
      const own = run?.log.filter((e) => !e.agent_id) ?? [];
      if (own.length) sessions[id] = { first: own[0], last: own.at(-1) };
    }
    return { sessions };
  });

  add('POST', '/api/games/cancel/:sid/', (ctx) => {
    ctx.requireUser();
    for (const [, g] of ctx.model.studio.games) {
      if (g.run && g.run.session_id === ctx.params.sid) g.run.cancelRequested = true;
    }
    return { ok: true };
  });

  add('POST', '/api/games/:id/compact/', (ctx) => {
    const game = ownGame(ctx);
    busy(ctx.model);
    const g = ctx.model.studio.game(game.id);
    if (g.run && g.run.active) fail(409, { error: 'generation_in_progress' });
    return { session_id: startRun(ctx.model.studio, game.id, { action: 'compact' }) };
  });

  add('POST', '/api/games/:id/steer/', (ctx) => {
    const game = ownGame(ctx);
    const state = ctx.model.studio;
    const g = state.game(game.id);
    if (!g.run || !g.run.active) fail(409, { error: 'no_active_run', message: 'No run is going.' });
    const kind = ctx.body?.kind;
    if (!['note', 'winddown', 'build_now'].includes(kind)) fail(400, { kind: ['Unknown kind.'] });
    const steer_id = `st-${state.nextSteer++}`;
    g.steering.push({
      steer_id,
      kind,
      text: String(ctx.body?.text ?? ''),
      status: 'pending',
      reason: null,
      message_id: null,
      session_id: g.run.session_id,
      followup_session_id: null,
      created_at: new Date().toISOString(),
    });
    return { steer_id, status: 'pending' };
  });

  add('POST', '/api/games/:id/queue/', (ctx) => {
    const game = ownGame(ctx);
    const g = ctx.model.studio.game(game.id);
    const prompt = String(ctx.body?.prompt ?? '').trim();
    if (!prompt) fail(400, { prompt: ['This field may not be blank.'] });
    const now = new Date().toISOString();
    const item = {
      id: ctx.model.studio.nextQueueId++,
      user: { id: ctx.user.id, username: ctx.user.username, profile_picture: null },
      prompt,
      position: g.queue.length,
      status: 'queued',
      plan_first: ctx.body?.plan_first === true,
      source: ctx.body?.source ?? 'chat-input',
      sent_session_id: null,
      error_message: null,
      created_at: now,
      updated_at: now,
      edited_at: null,
      sent_at: null,
      style_reference_urls: ctx.body?.style_reference_urls ?? [],
      omni_reference_url: ctx.body?.omni_reference_url ?? null,
      screenshot_urls: ctx.body?.screenshot_urls ?? [],
      asset_ids: ctx.body?.asset_ids ?? [],
      assets: [],
    };
    g.queue.push(item);
    return json(201, item);
  });

  add('PATCH', '/api/games/:id/queue/settings/', (ctx) => {
    const game = ownGame(ctx);
    ctx.model.studio.game(game.id).queuePaused = ctx.body?.paused === true;
    return { paused: ctx.body?.paused === true };
  });

  add('POST', '/api/games/:id/queue/reorder/', (ctx) => {
    const game = ownGame(ctx);
    const g = ctx.model.studio.game(game.id);
    const ids = Array.isArray(ctx.body?.ids) ? ctx.body.ids : [];
    const listed = ids.map((id) => g.queue.find((i) => i.id === id)).filter(Boolean);
    g.queue = [...listed, ...g.queue.filter((i) => !ids.includes(i.id))].map((item, position) => ({ ...item, position }));
    return json(204);
  });

  add('POST', '/api/games/:id/queue/clear/', (ctx) => {
    const game = ownGame(ctx);
    ctx.model.studio.game(game.id).queue = [];
    return json(204);
  });

  add('PATCH', '/api/games/:id/queue/:itemId/', (ctx) => {
    const game = ownGame(ctx);
    const g = ctx.model.studio.game(game.id);
    const item = g.queue.find((i) => i.id === Number(ctx.params.itemId));
    if (!item) fail(404);
    for (const k of ['prompt', 'style_reference_urls', 'omni_reference_url', 'screenshot_urls', 'plan_first'])
      if (k in (ctx.body ?? {})) item[k] = ctx.body[k];
    item.edited_at = new Date().toISOString();
    return item;
  });

  add('DELETE', '/api/games/:id/queue/:itemId/', (ctx) => {
    const game = ownGame(ctx);
    const g = ctx.model.studio.game(game.id);
    const before = g.queue.length;
    g.queue = g.queue.filter((i) => i.id !== Number(ctx.params.itemId)).map((item, position) => ({ ...item, position }));
    if (g.queue.length === before) fail(404);
    return json(204);
  });

  add('POST', '/api/games/:id/revert/', (ctx) => {
    const game = ownGame(ctx);
    const g = ctx.model.studio.game(game.id);
    const sid = String(ctx.body?.before_session_id ?? '');
    const first = g.messages.findIndex((m) => m.session_id === sid);
    if (first < 0) fail(400, { error: 'unknown_session', message: 'That run is not in this conversation.' });
    g.messages = g.messages.slice(0, first);
    g.version += 1;
    g.claudeSessionId = `cs-${game.id}-v${g.version}`;
    return { reverted_to_version: g.version, instant_rollback: false, queue_paused: false, new_claude_session_id: g.claudeSessionId };
  });

  add('POST', '/api/games/:id/save-message/', (ctx) => {
    const game = ownGame(ctx);
    const { role, content, message_type, session_id, metadata } = ctx.body ?? {};
    return ctx.model.studio.message(game.id, { role, content, message_type, session_id, metadata });
  });

  add('POST', '/api/games/:id/fix-crash/', (ctx) => {
    const game = ownGame(ctx);
    if (!Array.isArray(ctx.body?.errors)) fail(400, { errors: ['A list of errors is required.'] });
    return { session_id: startRun(ctx.model.studio, game.id, { prompt: undefined }) };
  });

  add('POST', '/api/games/set-mode/:sid/', (ctx) => {
    ctx.requireUser();
    return json(204);
  });

  add('POST', '/api/games/:id/preview-build/', (ctx) => {
    const game = ownGame(ctx);
    const g = ctx.model.studio.game(game.id);
    const job_id = `job-${ctx.model.studio.nextJob++}`;
    g.previewJobs.set(job_id, { polls: 0, session_id: ctx.body?.session_id });
    return { status: 'building', job_id };
  });

  add('GET', '/api/games/:id/preview-build-status/:jobId/', (ctx) => {
    const game = ownGame(ctx);
    const job = ctx.model.studio.game(game.id).previewJobs.get(ctx.params.jobId);
    if (!job) fail(404);
    job.polls += 1;
    if (job.polls < 2) return { status: 'building', version: 3 };
    return {
      status: 'ready',
      play_url: `${currentPlayOrigin()}/preview-${game.id}/${'c'.repeat(16)}/`,
      build_hash: 'c'.repeat(16),
      version: 3,
    };
  });
}
