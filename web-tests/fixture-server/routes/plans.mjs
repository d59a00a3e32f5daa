// /plans: plan chats with a streamed reply (server-sent events), their list, links
// to the games built from them, and the build.
import { fail, json } from '../fixture.mjs';
import { listedPlan, publicPlan } from '../planModel.mjs';
import { startRun } from '../studioModel.mjs';

function ownPlan(ctx) {
  const user = ctx.requireUser();
  if (!/^[0-9]+$/.test(ctx.params.id)) fail(404);
  const plan = ctx.model.plans.get(ctx.params.id);
  if (!plan || plan.owner_id !== user.id) fail(404);
  return plan;
}

const frame = (event, data) => `event: ${event}\ndata: ${JSON.stringify(data)}\n\n`;

export default function registerPlans({ add, model }) {
  add('POST', '/api/plans/', (ctx) => {
    const user = ctx.requireUser();
    if (!model.usageOf(user.id).plan_chat_available) fail(403, { error: 'plan_chat_unavailable', message: 'Plan chat is not available.' });
    const prompt = String(ctx.body?.prompt ?? '').trim();
    if (!prompt) fail(400, { prompt: ['This field may not be blank.'] });
    return json(201, publicPlan(model.plans.create(user.id, { ...ctx.body, prompt })));
  });

  add('GET', '/api/plans/', (ctx) => {
    const user = ctx.requireUser();
    const limit = Math.max(1, Math.min(50, Number(ctx.query.limit ?? 20) || 20));
    const mine = model.plans.plans.filter((p) => p.owner_id === user.id && (ctx.query.open !== '1' || !p.game_id));
    return { results: mine.slice().reverse().slice(0, limit).map(listedPlan), next: null };
  });

  add('GET', '/api/plans/links/', (ctx) => {
    const user = ctx.requireUser();
    const links = model.plans.plans.filter((p) => p.owner_id === user.id && p.game_id).map((p) => ({ game_id: p.game_id, plan_id: p.id }));
    return { links };
  });

  add('GET', '/api/plans/:id/', (ctx) => {
    const plan = ownPlan(ctx);
    const answer = publicPlan(plan);
    model.plans.advanceArt(plan);
    return answer;
  });

  add('PATCH', '/api/plans/:id/', (ctx) => {
    const plan = ownPlan(ctx);
    if (typeof ctx.body?.title === 'string') plan.title = ctx.body.title;
    return publicPlan(plan);
  });

  add('DELETE', '/api/plans/:id/', (ctx) => {
    const plan = ownPlan(ctx);
    model.plans.plans.splice(model.plans.plans.indexOf(plan), 1);
    return json(204);
  });

  add('POST', '/api/plans/:id/messages/', (ctx) => {
    const plan = ownPlan(ctx);
    const content = String(ctx.body?.content ?? '').trim();
    if (!content) fail(400, { content: ['This field may not be blank.'] });
    if (plan.status !== 'chatting') fail(409, { error: 'plan_not_chatting', message: 'This plan is finished.' });
    const reply = model.plans.reply(plan, content);
    const chunks = [': plan chat\n\n'];
    if (reply.error) chunks.push(frame('error', reply.error));
    for (const text of reply.tokens) chunks.push(frame('delta', { text }));
    if (!reply.error && !reply.withoutPlan) chunks.push(frame('plan', { plan: publicPlan(plan) }));
    chunks.push('event: done\ndata: {}\n\n');
    const answer = json(200, chunks.join(''), { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
    answer.chunks = chunks;
    answer.chunkDelayMs = model.plans.chunkDelayMs ?? 0;
    return answer;
  });

  add('POST', '/api/plans/:id/build/', (ctx) => {
    const plan = ownPlan(ctx);
    if (plan.game_id) return { game_id: plan.game_id };
    if (plan.status !== 'ready') fail(409, { error: 'plan_not_ready', message: 'Finish the plan first.' });
    if (model.plans.blockBuild) fail(403, { error: 'prompt_blocked', message: model.plans.blockBuild });
    const id = model.nextId++;
    model.games.push({
      id,
      owner_id: plan.owner_id,
      title: plan.title ?? 'Plan game',
      slug: `game-${id}`,
      engine: 'web',
      is_public: false,
      created_at: new Date().toISOString(),
      files: [],
    });
    startRun(model.studio, id, { prompt: plan.initial_prompt, runMode: 'agent', prefix: 'plan-' });
    plan.game_id = id;
    plan.status = 'building';
    return { game_id: id };
  });
}
