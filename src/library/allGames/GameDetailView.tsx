// /games/:gameId: one game's build state, details, share and delete.
import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { toast } from 'sonner';
import { Button, Link, Modal, SkeletonBlock, Text } from '../../components/kit';
import { allowedUserLink } from '../../components/kit/safeUrl';
import { PageTitle } from '../../components/pageFrame';
import { Layout } from './Layout';
import { detailStatus, extraSettings, fetchGame, removeGame, storeOrPlay, type GameRecord } from './records';
import { useAllGamesTexts, type AllGamesTextKey } from './texts';

export interface DeleteGameDialogProps {
  open: boolean;
  onClose: () => void;
  gameName: string;
  pending: boolean;
  failed: boolean;
  onConfirm: () => void;
}

export function DeleteGameDialog({ open, onClose, gameName, pending, failed, onConfirm }: DeleteGameDialogProps) {
  const t = useAllGamesTexts();
  return (
    <Modal
      open={open}
      onClose={onClose}
      locked={pending}
      role="alertdialog"
      title={t('detail.deleteTitle')}
      description={t('detail.deleteBody', { name: gameName })}
      footer={
        <>
          <Button variant="ghost" autoFocus onClick={onClose} disabled={pending}>
            {t('detail.cancel')}
          </Button>
          <Button variant="danger" onClick={onConfirm} disabled={pending}>
            {pending ? t('detail.deleting') : t('detail.deleteConfirm')}
          </Button>
        </>
      }
    >
      {failed && (
        <Text tone="danger" role="alert">
          {t('detail.deleteFailed')}
        </Text>
      )}
    </Modal>
  );
}

function StatePanel({ game }: { game: GameRecord }) {
  const t = useAllGamesTexts();
  const studio = `/studio/${game.id}`;
  const download = allowedUserLink(game.download_url ?? null);
  const status = detailStatus(game.status);
  if (status === 'completed' && download)
    return (
      <section data-state-panel="ready" className="flex flex-col gap-3 rounded-card border border-line p-4">
        <h2 className="font-semibold">{t('detail.ready')}</h2>
        <div className="flex flex-wrap gap-2">
          <Button variant="primary" href={download}>
            {t('detail.playGame')}
          </Button>
          {game.claude_session_id && (
            <Button variant="secondary" href={studio}>
              {t('detail.editInStudio')}
            </Button>
          )}
          <Button variant="ghost" onClick={() => window.open(download, '_blank', 'noopener,noreferrer')}>
            {t('detail.download')}
          </Button>
        </div>
      </section>
    );
  const [title, body, action] =
    status === 'processing'
      ? (['detail.building', 'detail.buildingBody', null] as const)
      : status === 'awaiting_approval'
        ? (['detail.planReady', 'detail.planReadyBody', 'detail.reviewPlan'] as const)
        : status === 'failed'
          ? (['detail.buildFailed', 'detail.buildFailedBody', 'detail.openStudio'] as const)
          : (['detail.pendingTitle', 'detail.pendingBody', 'detail.openStudio'] as const);
  return (
    <section data-state-panel={status} className="flex flex-col gap-2 rounded-card border border-line p-4">
      <h2 className="font-semibold">{t(title)}</h2>
      <p className="text-fg-secondary">{t(body)}</p>
      {status === 'processing' && <p className="animate-pulse text-sm">{t('detail.generating')}</p>}
      {action && (
        <Button variant="secondary" href={studio} className="self-start">
          {t(action)}
        </Button>
      )}
    </section>
  );
}

function Details({ game }: { game: GameRecord }) {
  const t = useAllGamesTexts();
  const status = detailStatus(game.status);
  const date = (iso?: string | null) => (iso && Number.isFinite(Date.parse(iso)) ? new Date(iso).toLocaleDateString() : '');
  const prompt = typeof game.customization?.prompt === 'string' ? game.customization.prompt : null;
  const extra = extraSettings(game.customization);
  return (
    <>
      <section className="rounded-card border border-line p-4">
        <h2 className="mb-2 font-semibold">{t('detail.info')}</h2>
        <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-1 text-sm">
          {game.template_details?.name && (
            <>
              <dt>{t('detail.template')}</dt>
              <dd>{game.template_details.name}</dd>
            </>
          )}
          <dt>{t('detail.created')}</dt>
          <dd>{date(game.created_at)}</dd>
          {game.completed_at && (
            <>
              <dt>{t('detail.completed')}</dt>
              <dd>{date(game.completed_at)}</dd>
            </>
          )}
          <dt>{t('detail.statusLabel')}</dt>
          <dd data-detail-status>{t(`detail.status.${status}` as AllGamesTextKey)}</dd>
        </dl>
      </section>
      <section className="rounded-card border border-line p-4">
        <h2 className="mb-2 font-semibold">{t('detail.description')}</h2>
        <p>{prompt ? `“${prompt}”` : game.description || t('detail.noDescription')}</p>
        {extra && (
          <>
            <p className="mt-2 text-sm">{t('detail.additional')}</p>
            <pre className="max-h-60 overflow-auto rounded bg-surface-2 p-2 text-xs">{extra}</pre>
          </>
        )}
      </section>
    </>
  );
}

export function GameDetailView({ gameId }: { gameId: number | null }) {
  const t = useAllGamesTexts();
  const client = useQueryClient();
  const navigate = useNavigate();
  const [deleting, setDeleting] = useState<'closed' | 'open' | 'running' | 'failed'>('closed');
  const q = useQuery({
    queryKey: ['game', gameId],
    queryFn: () => fetchGame(gameId as number),
    enabled: gameId !== null,
    // A build in progress is read again until its status changes.
    refetchInterval: (query) => (query.state.data?.status === 'processing' ? 3000 : false),
  });
  const game = q.data;
  const confirm = async () => {
    if (!game) return;
    setDeleting('running');
    try {
      await removeGame(game.id);
      void client.invalidateQueries({ queryKey: ['games'] });
      navigate('/create', { replace: true });
    } catch {
      setDeleting('failed');
    }
  };
  const share = async () => {
    if (!game) return;
    await navigator.clipboard?.writeText(new URL(storeOrPlay(game), window.location.origin).href).catch(() => undefined);
    toast.success(t('detail.linkCopied'));
  };
  let body;
  if (gameId !== null && q.isPending) body = [0, 1, 2].map((i) => <SkeletonBlock key={i} className="h-24 animate-pulse" />);
  else if (!game)
    body = (
      <div className="flex flex-col items-center gap-2 py-10 text-center" data-game-not-found>
        <h1 className="text-h1-sm font-semibold">{t('detail.notFound')}</h1>
        <p className="text-fg-secondary">{t('detail.notFoundBody')}</p>
        <Link to="/create">{t('detail.back')}</Link>
      </div>
    );
  else
    body = (
      <>
        <Link to="/create" className="text-sm">
          ← {t('detail.back')}
        </Link>
        <header className="flex flex-wrap items-start justify-between gap-3">
          <div>
            <h1 className="text-h1-sm font-semibold" data-detail-name>
              {game.name}{' '}
              <span className="ml-2 rounded-full bg-surface-2 px-2 text-sm">
                {t(`detail.status.${detailStatus(game.status)}` as AllGamesTextKey)}
              </span>
            </h1>
            <p className="text-fg-secondary">{game.description || t('detail.noDescription')}</p>
          </div>
          <div className="flex gap-2">
            <Button variant="secondary" onClick={() => void share()}>
              {t('detail.share')}
            </Button>
            <Button variant="danger" onClick={() => setDeleting('open')}>
              {t('detail.delete')}
            </Button>
          </div>
        </header>
        <StatePanel game={game} />
        <Details game={game} />
        <DeleteGameDialog
          open={deleting !== 'closed'}
          onClose={() => setDeleting('closed')}
          gameName={game.name}
          pending={deleting === 'running'}
          failed={deleting === 'failed'}
          onConfirm={() => void confirm()}
        />
      </>
    );
  return (
    <Layout>
      <PageTitle title={game ? t('detail.metaTitle', { name: game.name }) : t('detail.metaTitleNone')} />
      <div className="mx-auto flex max-w-4xl flex-col gap-4 p-4 md:p-6" data-game-detail>
        {body}
      </div>
    </Layout>
  );
}
