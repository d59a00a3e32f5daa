// Renaming and deleting a plan from its card. Either way the plan lists and the plan
// itself are read again afterwards.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Modal } from '../components/kit/overlay/Modal';
import { deletePlan, renamePlan } from './plansApi';
import { usePlanChatTexts } from './planChatTexts';
import type { Plan } from './types';
import { Button, Input } from '../components/kit';

export const PLAN_TITLE_MAX = 80;

/** Save is allowed for a trimmed, non-empty name that differs from the title. */
export function canRename(name: string, title: string | null | undefined): boolean {
  const next = name.trim();
  return next !== '' && next !== (title ?? '').trim();
}

function useRefreshPlans() {
  const client = useQueryClient();
  return (id: number) =>
    Promise.all([client.invalidateQueries({ queryKey: ['plans'] }), client.invalidateQueries({ queryKey: ['plan', id] })]);
}

export function RenamePlanDialog({ plan, onClose }: { plan: Plan; onClose: () => void }) {
  const t = usePlanChatTexts();
  const refresh = useRefreshPlans();
  const [name, setName] = useState(plan.title ?? '');
  const [saving, setSaving] = useState(false);
  const allowed = canRename(name, plan.title) && !saving;
  const save = async () => {
    if (!allowed) return;
    setSaving(true);
    try {
      await renamePlan(plan.id, name.trim());
      await refresh(plan.id);
      onClose();
    } catch {
      setSaving(false);
    }
  };
  return (
    <Modal open onClose={onClose} size="sm" title={t('planCard.renameTitle')} description={t('planCard.renameBody')}>
      <form
        className="flex flex-col gap-3"
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <Input
          data-testid="plan-rename-input"
          value={name}
          maxLength={PLAN_TITLE_MAX}
          placeholder={t('planCard.namePlaceholder')}
          aria-label={t('planCard.namePlaceholder')}
          onChange={(e) => setName(e.target.value)}
        />
        <div className="flex justify-end gap-2">
          <Button onClick={onClose}>{t('planCard.cancel')}</Button>
          <Button type="submit" variant="primary" disabled={!allowed}>
            {saving ? t('planCard.saving') : t('planCard.save')}
          </Button>
        </div>
      </form>
    </Modal>
  );
}

export function DeletePlanDialog({ plan, onClose }: { plan: Plan; onClose: () => void }) {
  const t = usePlanChatTexts();
  const refresh = useRefreshPlans();
  const [deleting, setDeleting] = useState(false);
  const [failed, setFailed] = useState(false);
  const remove = async () => {
    setDeleting(true);
    setFailed(false);
    try {
      await deletePlan(plan.id);
      await refresh(plan.id);
      onClose();
    } catch {
      setFailed(true);
      setDeleting(false);
    }
  };
  return (
    <Modal
      open
      onClose={onClose}
      size="sm"
      role="alertdialog"
      title={t('planCard.deleteTitle')}
      description={t('planCard.deleteBody', { name: plan.title || t('planCard.untitled') })}
    >
      {failed ? (
        <p role="alert" className="text-sm text-red-600">
          {t('planCard.deleteFailed')}
        </p>
      ) : null}
      <div className="flex justify-end gap-2">
        <Button onClick={onClose}>{t('planCard.cancel')}</Button>
        <Button variant="danger" disabled={deleting} onClick={() => void remove()}>
          {deleting ? t('planCard.deleting') : t('planCard.delete')}
        </Button>
      </div>
    </Modal>
  );
}
