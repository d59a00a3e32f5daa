// Plan chats: plans, their messages and the streamed replies. Each reply fills the
// next plan section; once every section is done the plan is ready and its art starts
// painting (one step per read of the plan). Tests script the next reply with
// model.plans.script({text, tokens, error, withoutPlan, finish}).

export const SECTIONS = ['idea', 'gameplay', 'direction', 'world', 'look'];
const ART = ['sheet', 'key_art', 'focus', 'strip_a', 'strip_b', 'scene'];

export function createPlanState() {
  const state = {
    plans: [],
    nextId: 500,
    nextMessage: 1,
    scripted: [],
    /** How many sections one reply fills (5 = ready after the first reply). */
    sectionsPerReply: 5,
    /** Art that ends in "failed" instead of "done". */
    failingArt: new Set(),
    script(spec) {
      state.scripted.push(spec);
    },
    create(ownerId, body) {
      const plan = {
        id: state.nextId++,
        owner_id: ownerId,
        status: 'chatting',
        title: null,
        summary: null,
        initial_prompt: String(body.prompt ?? ''),
        source: String(body.source ?? 'dashboard'),
        language: body.language ?? 'en',
        messages: [],
        progress: Object.fromEntries(SECTIONS.map((s) => [s, 'pending'])),
        images: [],
        brief: {},
        review_layout: 'sheet',
        game_id: null,
        style_reference_urls: body.style_reference_urls ?? [],
        omni_reference_url: body.omni_reference_url ?? null,
        asset_ids: body.asset_ids ?? [],
        created_at: new Date().toISOString(),
      };
      state.plans.push(plan);
      return plan;
    },
    get(id) {
      return state.plans.find((p) => p.id === Number(id)) ?? null;
    },
    /** A read of the plan moves its art on by one step. */
    advanceArt(plan) {
      for (const image of plan.images) {
        if (image.status === 'queued') image.status = 'running';
        else if (image.status === 'running') {
          image.status = state.failingArt.has(image.kind) ? 'failed' : 'done';
          if (image.status === 'done') image.url = `/art/${plan.id}/${image.kind}.png`;
          break;
        }
      }
    },
    message(plan, role, content, chips = []) {
      const m = { id: state.nextMessage++, role, content, chips, created_at: new Date().toISOString() };
      plan.messages.push(m);
      return m;
    },
    /** The reply to a user message: its tokens and the plan after it. */
    reply(plan, content) {
      const spec = state.scripted.shift() ?? {};
      state.message(plan, 'user', content);
      if (spec.error) return { tokens: [], error: spec.error };
      const pending = SECTIONS.filter((s) => plan.progress[s] !== 'done');
      const filling = pending.slice(0, spec.finish ? pending.length : state.sectionsPerReply);
      for (const s of filling) plan.progress[s] = 'done';
      const text = spec.text ?? `Great idea. I filled in **${filling.join(', ') || 'nothing new'}** for "${content.slice(0, 40)}".`;
      const tokens = spec.tokens ?? text.match(/\S+\s*/g) ?? [text];
      const ready = SECTIONS.every((s) => plan.progress[s] === 'done');
      state.message(plan, 'assistant', tokens.join(''), ready ? [] : ['Sounds good', 'Make it harder']);
      if (ready && plan.status === 'chatting') {
        plan.status = 'ready';
        plan.title = plan.title ?? 'Moonlit Orchard';
        plan.summary = 'Tend a glowing orchard by night and keep the moths away.';
        plan.brief = {
          idea: { title: plan.title, logline: plan.summary, genre: 'Farming', tags: ['Cozy', 'Night', 'Farming', 'Extra'] },
          gameplay: { perspective: 'Top-down' },
          world: { setting: 'An orchard under a huge moon', progression: 'New trees each night' },
          direction: { theme: 'Care', tone: 'Calm' },
        };
        plan.images = ART.map((kind) => ({ kind, status: 'queued', url: null }));
      }
      return { tokens, withoutPlan: !!spec.withoutPlan };
    },
  };
  return state;
}

export function listedPlan(plan) {
  const art = plan.images.find((i) => i.kind === 'key_art' && i.status === 'done');
  return { ...publicPlan(plan), key_art_url: art?.url ?? null, prompt_preview: plan.initial_prompt.slice(0, 80) };
}

export function publicPlan(plan) {
  const { owner_id: _owner, language: _language, ...rest } = plan;
  return structuredClone(rest);
}
