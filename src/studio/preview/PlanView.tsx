// The "plan" preview tab: the agent's newest plan with its approval button, or, when the
// server attached a build preview, the game about to be built (hero, facts, assets).
import { lazy, Suspense, useEffect, useMemo, useRef, useState } from 'react';
import { Markdown } from '../../components/Markdown';
import { Button } from '../../components/kit';
import { Modal } from '../../components/kit/overlay/Modal';
import { productEvent } from '../../lib/telemetry';
import { AssetViewer } from '../assets/AssetViewer';
import { cardPicture } from '../assets/gallery';
import { RowBoundary } from '../chat/RowBoundary';
import { useStudioLayout } from '../layout/layoutState';
import { useStudioText, type StudioText } from '../layout/texts';
import { useStudioChat, useStudioGame, useStudioGeneration } from '../StudioProvider';
import {
  assetGroups,
  heroAsset,
  latestPlan,
  planApproved,
  readPlanPreview,
  type AssetGroupKey,
  type FactKey,
  type PlanPreview,
  type PlanPreviewAsset,
} from './planView';

const ModelOrbitViewer = lazy(() => import('../workspace/preview/ModelOrbitViewer'));

const FACT_LABEL: Record<FactKey, [string, string]> = {
  genre: ['planView.fact.genre', 'Genre'],
  world_size: ['planView.fact.world', 'World'],
  estimated_build_time: ['planView.fact.buildTime', 'Build time'],
  platform: ['planView.fact.platform', 'Platform'],
  graphics: ['planView.fact.graphics', 'Graphics'],
  version: ['planView.fact.version', 'Version'],
};

const GROUP_LABEL: Record<AssetGroupKey, [string, string]> = {
  character: ['planView.group.character', 'Characters'],
  environment: ['planView.group.environment', 'Environments'],
  prop: ['planView.group.prop', 'Props'],
  weapon: ['planView.group.weapon', 'Weapons'],
  vehicle: ['planView.group.vehicle', 'Vehicles'],
  texture: ['planView.group.texture', 'Textures'],
  image: ['planView.group.image', 'Art & UI'],
  audio: ['planView.group.audio', 'Audio'],
  other: ['planView.group.other', 'Assets'],
};

function PlanAssetViewer({ asset, tx }: { asset: PlanPreviewAsset; tx: StudioText }) {
  const [failed, setFailed] = useState(false);
  const failure = (
    <p role="alert" className="p-6 text-center text-sm" data-testid="plan-asset-failed">
      {tx('planView.previewFailed', "This preview couldn't be loaded.")}
    </p>
  );
  if (failed) return failure;
  return (
    <RowBoundary fallback={failure}>
      <AssetViewer asset={asset} template={null} tx={tx} onError={() => setFailed(true)} />
    </RowBoundary>
  );
}

function Hero({ hero }: { hero: NonNullable<ReturnType<typeof heroAsset>> }) {
  const [broken, setBroken] = useState(false);
  const src = hero.kind === 'image' ? hero.asset.url : (hero.asset.thumbnail_url ?? null);
  if (src && !broken) {
    return (
      <img
        src={src}
        alt={hero.asset.name}
        onError={() => setBroken(true)}
        className="aspect-video w-full rounded-lg bg-pill object-cover"
        data-testid="plan-hero"
      />
    );
  }
  // A picture that does not load, or a model that does not, leaves no empty frame behind.
  if (hero.kind === 'image' || broken) return null;
  return (
    <div className="aspect-video w-full overflow-hidden rounded-lg bg-pill" data-testid="plan-hero">
      <RowBoundary fallback={null}>
        <Suspense fallback={null}>
          <ModelOrbitViewer asset={hero.asset} onError={() => setBroken(true)} />
        </Suspense>
      </RowBoundary>
    </div>
  );
}

function AssetTile({ asset, colour, onOpen }: { asset: PlanPreviewAsset; colour: string; onOpen: (a: PlanPreviewAsset) => void }) {
  const src = cardPicture(asset);
  return (
    <button
      type="button"
      onClick={() => onOpen(asset)}
      className="flex w-full flex-col gap-1 rounded-md border border-border p-1 text-left text-xs hover:border-fg"
      data-testid="plan-asset"
    >
      <span className="flex aspect-square items-center justify-center overflow-hidden rounded bg-pill">
        {src ? (
          <img src={src} alt="" loading="lazy" className="size-full object-contain" />
        ) : (
          <span aria-hidden className="size-4 rounded-full" style={{ background: colour }} />
        )}
      </span>
      <span className="truncate">{asset.name}</span>
    </button>
  );
}

function PreviewBody({ preview, onOpen, tx }: { preview: PlanPreview; onOpen: (a: PlanPreviewAsset) => void; tx: StudioText }) {
  const hero = useMemo(() => heroAsset(preview.assets), [preview.assets]);
  const groups = useMemo(() => assetGroups(preview.assets), [preview.assets]);
  return (
    <div className="flex flex-col gap-5" data-testid="plan-preview">
      {hero ? <Hero key={hero.asset.url} hero={hero} /> : null}
      {preview.facts.length > 0 && (
        <dl className="grid grid-cols-2 gap-3 sm:grid-cols-3" data-testid="plan-facts">
          {preview.facts.map(({ key, value }) => (
            <div key={key} className="rounded-lg bg-pill px-3 py-2">
              <dt className="text-xs text-muted-foreground">{tx(...FACT_LABEL[key])}</dt>
              <dd className="text-sm font-medium">{value}</dd>
            </div>
          ))}
        </dl>
      )}
      {groups.length === 0 ? (
        <p className="text-sm text-muted-foreground">
          {tx('planView.noAssets', 'Your assets will appear here as they finish generating.')}
        </p>
      ) : (
        <div className="flex flex-col gap-4">
          <p className="text-sm text-muted-foreground">
            {tx('planView.totalAssets', 'Total assets')}{' '}
            <span className="font-semibold" data-testid="plan-asset-total">
              {preview.assets.length}
            </span>
          </p>
          {groups.map((g) => (
            <section key={g.key} data-testid="plan-asset-group" data-group={g.key}>
              <h3 className="mb-2 flex items-center gap-2 text-sm font-semibold">
                <span aria-hidden className="size-2.5 rounded-full" style={{ background: g.colour }} />
                {tx(...GROUP_LABEL[g.key])} <span className="text-muted-foreground">{g.assets.length}</span>
              </h3>
              <ul className="grid grid-cols-3 gap-2 sm:grid-cols-4 lg:grid-cols-6">
                {g.assets.map((a) => (
                  <li key={a.id}>
                    <AssetTile asset={a} colour={g.colour} onOpen={onOpen} />
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </div>
      )}
    </div>
  );
}

export function PlanView() {
  const tx = useStudioText();
  const { setPreviewTab } = useStudioLayout();
  const chat = useStudioChat();
  const { isGenerating } = useStudioGeneration();
  const gameId = useStudioGame().currentGame?.id ?? null;
  const plan = useMemo(() => latestPlan(chat.messages), [chat.messages]);
  const preview = useMemo(() => readPlanPreview(plan), [plan]);
  const approved = planApproved(plan);
  // The asset stays while the dialog closes, so its exit shows what it showed.
  const [viewed, setViewed] = useState<{ asset: PlanPreviewAsset; open: boolean } | null>(null);

  // Once per plan: the preview the user was shown, for the plan funnel.
  const shown = useRef<string | null>(null);
  const planKey = plan ? `${plan.id ?? plan.session_id ?? plan.timestamp}` : null;
  useEffect(() => {
    if (!preview || planKey === null || shown.current === planKey) return;
    shown.current = planKey;
    productEvent('Plan Preview Shown', {
      game_id: gameId,
      has_plan_preview: true,
      asset_count: preview.assets.length,
      hero_type: heroAsset(preview.assets)?.kind ?? null,
    });
  }, [preview, planKey, gameId]);

  const approve = () => {
    if (preview) productEvent('Plan Preview Build Clicked', { game_id: gameId, asset_count: preview.assets.length });
    void chat.approvePlan();
  };
  const openAsset = (a: PlanPreviewAsset) => {
    productEvent('Plan Preview Asset Interacted', { game_id: gameId, asset_type: a.type, interaction: 'open' });
    setViewed({ asset: a, open: true });
  };

  const title = preview ? tx('planView.previewTitle', 'Your game, ready to build') : tx('planView.title', 'Your game plan');
  return (
    <div className="flex h-full min-h-0 flex-col bg-background text-fg" data-testid="plan-view" data-approved={approved}>
      <header className="flex items-start gap-3 border-b border-border px-5 py-4">
        <div className="min-w-0 flex-1">
          <h2 className="text-lg font-semibold">{title}</h2>
          <p className="text-sm text-muted-foreground">
            {approved
              ? tx('planView.approvedSubtitle', 'Approved · the engine is now generating your game.')
              : tx('planView.subtitle', 'Review the plan, tweak it in chat, then build.')}
          </p>
        </div>
        <button type="button" onClick={() => setPreviewTab('game')} className="rounded-md border border-border px-3 py-1 text-sm">
          {tx('planView.close', 'Back to game')}
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">
        {!plan ? (
          <p role="status" className="text-sm text-muted-foreground">
            {tx('planView.preparing', 'Preparing your plan…')}
          </p>
        ) : preview ? (
          <PreviewBody preview={preview} onOpen={openAsset} tx={tx} />
        ) : plan.content.trim() ? (
          <Markdown text={plan.content} images={false} className="prose-chat text-sm leading-relaxed" />
        ) : (
          <p className="text-sm text-muted-foreground">{tx('planView.empty', 'The plan is empty.')}</p>
        )}
      </div>
      {plan ? (
        <footer className="border-t border-border px-5 py-3">
          <Button onClick={approve} disabled={approved || isGenerating || chat.isSendingContinue} data-testid="plan-approve">
            {approved ? tx('planView.approved', 'Plan approved — generating') : tx('planView.approve', 'Approve & Build')}
          </Button>
        </footer>
      ) : null}
      <Modal
        open={viewed?.open === true}
        onClose={() => setViewed((v) => (v ? { ...v, open: false } : v))}
        title={viewed?.asset.name}
        size="lg"
      >
        {viewed ? (
          <div className="h-[60vh]">
            <PlanAssetViewer key={viewed.asset.url} asset={viewed.asset} tx={tx} />
          </div>
        ) : null}
      </Modal>
    </div>
  );
}
