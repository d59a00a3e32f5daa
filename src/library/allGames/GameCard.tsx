// One game of the all-games list: picture, status line and the "More" menu with its
// rename and delete dialogs.
import { memo, useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router-dom';
import { useAuth } from '../../auth/AuthProvider';
import { Button, IconButton, Input, Link, Menu, Modal, MoreIcon, Text, type MenuItemSpec } from '../../components/kit';
import { allowedUserLink } from '../../components/kit/safeUrl';
import { canRename, inProgress, mayEdit, pictureTarget, playable, removeGame, renameGame, storeOrPlay, type GameRecord } from './records';
import { useAllGamesTexts, type AllGamesTextKey } from './texts';

const KNOWN = ['pending', 'processing', 'awaiting_input', 'awaiting_approval', 'completed', 'failed'];

function RenameDialog({ game, onClose }: { game: GameRecord; onClose: () => void }) {
  const t = useAllGamesTexts();
  const client = useQueryClient();
  const [text, setText] = useState(game.name);
  const [saving, setSaving] = useState(false);
  const ok = canRename(text, game.name) && !saving;
  const save = async () => {
    if (!ok) return;
    setSaving(true);
    try {
      await renameGame(game.id, text);
      void client.invalidateQueries({ queryKey: ['games'] });
      onClose();
    } finally {
      setSaving(false);
    }
  };
  return (
    <Modal
      open
      onClose={onClose}
      locked={saving}
      title={t('rename.title')}
      description={t('rename.body')}
      footer={
        <>
          <Button variant="ghost" onClick={onClose} disabled={saving}>
            {t('rename.cancel')}
          </Button>
          <Button variant="primary" disabled={!ok} onClick={() => void save()}>
            {saving ? t('rename.saving') : t('rename.save')}
          </Button>
        </>
      }
    >
      <Input
        aria-label={t('rename.field')}
        placeholder={t('rename.field')}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => e.key === 'Enter' && void save()}
      />
    </Modal>
  );
}

function CardDeleteDialog({ game, onClose }: { game: GameRecord; onClose: () => void }) {
  const t = useAllGamesTexts();
  const client = useQueryClient();
  const [state, setState] = useState<'ask' | 'running' | 'failed'>('ask');
  const confirm = async () => {
    setState('running');
    try {
      await removeGame(game.id);
      void client.invalidateQueries({ queryKey: ['games'] });
      onClose();
    } catch {
      setState('failed');
    }
  };
  return (
    <Modal
      open
      onClose={onClose}
      locked={state === 'running'}
      role="alertdialog"
      title={t('cardDelete.title')}
      description={t('cardDelete.body', { name: game.name })}
      footer={
        <>
          <Button variant="ghost" onClick={onClose} disabled={state === 'running'}>
            {t('rename.cancel')}
          </Button>
          <Button variant="danger" disabled={state === 'running'} onClick={() => void confirm()}>
            {state === 'running' ? t('detail.deleting') : t('cardDelete.title')}
          </Button>
        </>
      }
    >
      {state === 'failed' && <Text tone="danger">{t('detail.deleteFailed')}</Text>}
    </Modal>
  );
}

export const GameCard = memo(function GameCard({ game }: { game: GameRecord }) {
  const t = useAllGamesTexts();
  const { user } = useAuth();
  const navigate = useNavigate();
  const [dialog, setDialog] = useState<'rename' | 'delete' | null>(null);
  const edit = mayEdit(game, user?.username);
  const known = KNOWN.includes(game.status);
  const label = known ? t(`card.${game.status}` as AllGamesTextKey) : game.status;
  const picture = allowedUserLink(game.poster_url ?? game.cover_url ?? null);
  const canPlay = game.status === 'completed' && playable(game);
  const items: MenuItemSpec[] = [];
  if (canPlay) items.push({ key: 'play', label: t('card.play'), onSelect: () => navigate(storeOrPlay(game)) });
  if (edit) {
    items.push({ key: 'edit', label: t('card.edit'), onSelect: () => navigate(`/studio/${game.id}`) });
    items.push({ key: 'manage', label: t('card.manage'), onSelect: () => navigate(`/studio/${game.id}?manage=overview`) });
    items.push({ key: 'rename', label: t('card.rename'), onSelect: () => setDialog('rename') });
    items.push({ key: 'delete', label: t('card.delete'), tone: 'danger', onSelect: () => setDialog('delete') });
  }
  const line = game.status === 'completed' ? (game.visibility === 'published' ? t('card.published') : t('card.draft')) : label;
  return (
    <article data-game-card={game.id} data-card-status={game.status} className="flex flex-col gap-2 rounded-card border border-line p-2">
      <Link
        to={pictureTarget(game)}
        className="relative block aspect-video overflow-hidden rounded-card bg-surface-2"
        aria-label={game.name}
      >
        {picture && <img src={picture} alt="" className="h-full w-full object-cover" />}
        {!picture && inProgress(game) && <span className="absolute inset-0 flex items-center justify-center text-sm">{label}</span>}
        {!picture && game.status === 'failed' && (
          <span className="absolute inset-0 flex flex-col items-center justify-center text-sm">
            <span>{t('card.failedTitle')}</span>
            <span className="text-fg-secondary">{t('card.failedBody')}</span>
          </span>
        )}
        {game.platform_tier === 'desktop' && (
          <span className="absolute left-2 top-2 rounded bg-surface px-2 text-xs">{t('card.desktop')}</span>
        )}
      </Link>
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <Link
            to={inProgress(game) || game.status === 'failed' ? `/studio/${game.id}` : storeOrPlay(game)}
            className="block truncate font-medium"
          >
            {game.name}
          </Link>
          <span className={`text-sm ${known ? 'text-fg-secondary' : 'text-fg-secondary'}`} data-card-line>
            {line}
          </span>
        </div>
        {items.length > 0 && (
          <Menu
            label={t('card.more')}
            align="end"
            items={items}
            trigger={<IconButton icon={MoreIcon} label={t('card.more')} variant="ghost" size="sm" />}
          />
        )}
      </div>
      {dialog === 'rename' && <RenameDialog game={game} onClose={() => setDialog(null)} />}
      {dialog === 'delete' && <CardDeleteDialog game={game} onClose={() => setDialog(null)} />}
    </article>
  );
});
